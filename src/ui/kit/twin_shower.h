#pragma once

#include "ui/kit/twin_shower_card.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

class TwinShowerRoute;

struct TwinShowerOptions
{
    bool barrierDismissible = true;
    // False for a sheet that must stay until its own work ends: then neither Esc nor the close
    // button closes it.
    bool backCloses = true;
    // Whether the opening animates; by default as the dialog-motion preference says.
    std::optional<bool> motion;
};

// The modal sheet of every confirmation, prompt and short form: a card centred over wide
// windows, docked to the bottom edge of narrow ones. An overlay inside the window that
// takes all input until it closes.
class TwinShower
{
public:
    using Builder = std::function<TwinShowerSpec(TwinShowerRoute &route)>;

    // Opens a sheet over `anchor`'s window and gives the result the content closes it with;
    // an invalid QVariant when it is closed by the barrier, the close button, Esc or with
    // its window.
    static QCoro::Task<QVariant> show(QWidget *anchor, OvixTheme theme, Builder builder, TwinShowerOptions options = {});
    // The same, opened at once; the route tells when it closes.
    static TwinShowerRoute *open(QWidget *anchor, const OvixTheme &theme, const Builder &builder,
                                 const TwinShowerOptions &options = {});
    // Closes the sheet that holds `inside` with the result; false when it is in none.
    static bool popNearest(QWidget *inside, QVariant result);
};

// One open sheet: its barrier over the whole window and its card.
class TwinShowerRoute : public QWidget
{
    Q_OBJECT

public:
    TwinShowerRoute(QWidget *window, OvixTheme theme, TwinShowerOptions options, bool motion);
    ~TwinShowerRoute() override;

    // Built in two steps: the builder may want the route.
    void setCard(TwinShowerCard *card);

    bool docked() const { return docked_; }
    bool motion() const { return motion_; }
    bool animating() const;
    double enterValue() const { return enterValue_; }
    const TwinShowerOptions &options() const { return options_; }
    TwinShowerCard *card() const { return card_; }
    QVariantAnimation *enterAnimation() const { return enter_; }

    // Closes at once with the result.
    void pop(QVariant result = QVariant());
    // The back action and the close button: closes with no result unless the sheet refuses.
    bool maybePop();

Q_SIGNALS:
    void closed(QVariant result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startEnter();
    void setEnterValue(double value);
    void placeCard();

    OvixTheme theme_;
    TwinShowerOptions options_;
    bool motion_;
    bool docked_;
    bool closed_ = false;
    double enterValue_ = 1;
    TwinShowerCard *card_ = nullptr;
    QPointer<QVariantAnimation> enter_;
    QPixmap enterPicture_; // the card as it rises; empty at rest
};

} // namespace orvane
