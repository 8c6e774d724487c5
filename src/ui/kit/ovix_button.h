#pragma once

#include "ui/kit/ovix_button_style.h"
#include "ui/theme/ovix_motion.h"

#include <QAbstractButton>
#include <QFont>
#include <functional>

namespace orvane {

class OvixLoading;
class OvixPressable;
class OvixTheme;
struct SkinPalette;

// The client's button: four looks, two sizes, a busy state and the press motion. Without an
// action it is disabled; while busy it shows the loading indicator over its hidden content and
// ignores all input.
class OvixButton : public QAbstractButton
{
public:
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 8;
    static constexpr int kBusySide = 18;

    OvixButton(const OvixTheme &theme, const QString &label, OvixButtonLook look = {},
               OvixMotionGate motionPlays = defaultMotionGate(), QWidget *parent = nullptr);
    ~OvixButton() override;

    // The stable key tests and accessibility find it by.
    void setKey(const QString &key) { setObjectName(key); }
    // None disables the button.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setLook(const OvixButtonLook &look);
    const OvixButtonLook &look() const { return look_; }

    // The colours of the state it is in now (without the hover and press layer).
    OvixButtonColours colours() const;
    double cornerRadius() const;
    // Whether a press should get through to the action.
    bool takesInput() const { return hasAction() && !busy_; }
    const OvixLoading &busyIndicator() const { return *busyIndicator_; }
    const OvixPressable &pressable() const { return *pressable_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyState();
    QSizeF contentSize() const;

    const SkinPalette *palette_;
    QFont font_;
    OvixButtonLook look_;
    std::function<void()> action_;
    bool busy_ = false;
    OvixLoading *busyIndicator_;
    OvixPressable *pressable_;
};

} // namespace orvane
