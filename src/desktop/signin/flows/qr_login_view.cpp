/*
 * Shows a QR sign-in session as a column of widgets and keeps it in step with its controller. The
 * constructor builds the blocks once, including those that start hidden, connects changed() to
 * render(), draws the initial state and only then boots the controller. render() derives
 * visibility and texts from the controller's state alone, so it can be run again after any change.
 * The refresh button boots the same controller anew.
 */
#include "desktop/signin/flows/qr_login_view.h"

#include "ui/kit/brand_mark.h"
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "ui/kit/qr_code_card.h"
#include "desktop/signin/flows/signin_label.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/auth_api.h"
#include "core/base/brand.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

QString qrLoginDefaultHint()
{
    return QStringLiteral("请用 ") + Brand::current().welcomeName
        + QStringLiteral(" 手机客户端扫码登录 · 仅拉取 24 小时内云端会话数据");
}

QString qrDesktopDeviceName()
{
    return Brand::current().displayName + QStringLiteral("桌面版");
}

QrLoginViewOptions qrLoginDesktopOptions()
{
    QrLoginViewOptions options;
    options.key = QStringLiteral("dsk-login-qr");
    options.hint = QStringLiteral("用手机扫码确认登录");
    // The two minutes are QrLoginController::kLifetime, 120 s; text and constant have to change
    // together.
    options.subtitle = QStringLiteral("二维码 2 分钟内有效");
    options.platform = QStringLiteral("windows");
    options.deviceName = qrDesktopDeviceName();
    return options;
}

QrLoginView::QrLoginView(const OvixTheme &theme, std::shared_ptr<AuthApi> client, SignedInCallback onAuthed,
                         QrLoginViewOptions options, TimerSource &timers, const Clock &clock, QWidget *parent)
    : QWidget(parent), options_(std::move(options))
{
    setObjectName(options_.key);
    const SkinPalette &colours = theme.colours();
    // The view is the parent, so the controller goes with it, even when the host deletes the view
    // from the sign-in callback. An unset name or platform becomes an empty string, which counts
    // as blank.
    controller_ = new QrLoginController(std::move(client), std::move(onAuthed),
                                        QrLoginRequest{options_.deviceName.value_or(QString()),
                                                       options_.platform.value_or(QString())},
                                        timers, clock, this);

    // Made without a parent; the scroll area or the outer layout adopts it at the end.
    auto *column = new QWidget;
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, options_.scrollable ? 24 : 0, 0, 16);
    items->setSpacing(0);
    if (options_.showBrand) {
        items->addWidget(new BrandLockup(std::nullopt, BrandLockupTone{colours.textPrimary, colours.textSecondary}),
                         0, Qt::AlignHCenter);
        items->addSpacing(24);
    }

    creating_ = signinLabel(theme.font(OvixTextRole::bodyMedium), colours.textSecondary, QStringLiteral("qrLoginCreating"));
    creating_->setText(QStringLiteral("正在生成二维码"));
    creating_->setAlignment(Qt::AlignCenter);
    creating_->setContentsMargins(32, 32, 32, 32);
    items->addWidget(creating_, 0, Qt::AlignHCenter);

    card_ = new QrCodeCard(QrCodeCard::kSignInSide, QrCodeCard::kSignInMargin);
    card_->setObjectName(QStringLiteral("qrLoginImage"));
    items->addWidget(card_, 0, Qt::AlignHCenter);

    expiredBlock_ = new QWidget;
    auto *expiredItems = new QVBoxLayout(expiredBlock_);
    expiredItems->setContentsMargins(0, 0, 0, 0);
    expiredItems->setSpacing(12);
    auto *expiredTitle = signinLabel(theme.font(OvixTextRole::titleMedium), colours.textPrimary,
                                     QStringLiteral("qrLoginExpired"));
    expiredTitle->setText(QStringLiteral("二维码已过期"));
    expiredTitle->setAlignment(Qt::AlignCenter);
    expiredItems->addWidget(expiredTitle);
    refresh_ = authTextButton(theme, QStringLiteral("刷新二维码"), QStringLiteral("qrLoginRefresh"));
    expiredItems->addWidget(refresh_, 0, Qt::AlignHCenter);
    items->addWidget(expiredBlock_);

    QFont hintFont = theme.font(OvixTextRole::bodyMedium);
    QColor hintColour = colours.textSecondary;
    // A hint given by the host stands out in semibold and the primary colour; the default text
    // stays regular and secondary.
    if (options_.hint) {
        hintFont.setWeight(QFont::DemiBold);
        hintColour = colours.textPrimary;
    }
    auto *hint = signinLabel(hintFont, hintColour, QStringLiteral("qrLoginHint"));
    hint->setText(options_.hint.value_or(qrLoginDefaultHint()));
    hint->setAlignment(Qt::AlignHCenter);
    items->addWidget(signinSpaced(hint, 16));

    if (options_.subtitle) {
        QFont subtitleFont = theme.font(OvixTextRole::bodyMedium);
        subtitleFont.setPixelSize(12);
        auto *subtitle = signinLabel(subtitleFont, colours.textSecondary, QStringLiteral("qrLoginSubtitle"));
        subtitle->setText(*options_.subtitle);
        subtitle->setAlignment(Qt::AlignHCenter);
        items->addWidget(signinSpaced(subtitle, 8));
    }

    error_ = signinLabel(theme.font(OvixTextRole::bodySmall), OvixColors::danger(), QStringLiteral("qrLoginError"));
    error_->setAlignment(Qt::AlignHCenter);
    // render() hides this block instead of the label alone, so that an absent error takes up no
    // room in the column.
    errorBlock_ = signinSpaced(error_, 12);
    items->addWidget(errorBlock_);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (options_.scrollable) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("qrLoginScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the column follow the viewport's width; at its own size the centred items would not
        // be centred in the view.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(column);
        scroll->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget() turns this fill on, so it is cleared after that call; set
        // earlier, it would be undone and the column would cover the background behind it.
        column->setAutoFillBackground(false);
        outer->addWidget(scroll);
    } else {
        outer->addWidget(column);
    }

    connect(controller_, &QrLoginController::changed, this, [this] { render(); });
    render();
    // A QCoro task starts at once, so boot() emits its first changed() inside this call and the
    // connection has to exist by then. The returned task is dropped; the coroutine runs on by
    // itself.
    controller_->boot();
}

void QrLoginView::render()
{
    const QrLoginController &c = *controller_;
    creating_->setVisible(c.loading() && !c.ticket());
    // An expired session keeps its ticket, so the ticket alone would leave the dead code on screen
    // beside the expired block.
    card_->setVisible(c.ticket() && !c.expired());
    card_->setPayload(c.payload());
    expiredBlock_->setVisible(c.expired());
    // Taking the action away disables the button, so it cannot start a second session while one is
    // being created.
    if (c.loading())
        refresh_->setAction({});
    else
        refresh_->setAction([this] { controller_->boot(); });
    errorBlock_->setVisible(c.error().has_value());
    error_->setText(c.error().value_or(QString()));
}

} // namespace orvane
