#pragma once

#include "lumet/lumet_theme.h"

#include <QAbstractButton>

namespace orvane {

// The prompts' button: primary on the accent, secondary on the surface. Without an action it is
// disabled and drawn at half opacity.
class LumetButton : public QAbstractButton
{
public:
    static constexpr int kHeight = 40;
    static constexpr int kPadding = 16;

    LumetButton(const QString &label, bool primary, QWidget *parent = nullptr);

    void setTheme(const LumetTheme &theme);
    void setLabel(const QString &label);
    bool primary() const { return primary_; }
    // The colours it is drawn with now.
    QColor background() const;
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    LumetTheme theme_;
    bool primary_;
};

} // namespace orvane
