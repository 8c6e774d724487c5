/*
 * Lays out the data-source pick and mirrors its controller. Taps and the confirm button go to
 * DskSourcePickController, which decides whether they count, and its changed signal brings the
 * result back through render(). The view stores no choice of its own, so the owner updates it
 * through controller().
 */
#include "desktop/signin/dsk_source_pick.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/signin_label.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_source_option.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

DskSourcePick::DskSourcePick(const OvixTheme &theme, OvixDataSource selected, std::optional<int> cloudDays,
                             DskSourcePickActions actions, QWidget *parent)
    : QWidget(parent), controller_(new DskSourcePickController(selected, cloudDays, std::move(actions), this))
{
    setObjectName(QStringLiteral("dsk-source-pick"));
    setFixedWidth(kWidth);
    auto *items = new QVBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);

    QFont titleFont = theme.font(OvixTextRole::bodyMedium);
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    // The sign-in window's form panel is light whatever the skin.
    auto *title = signinLabel(titleFont, AppColors::paletteOf().textPrimary, QStringLiteral("dsk-source-title"), this);
    title->setText(QStringLiteral("选择数据源"));
    title->setAlignment(Qt::AlignHCenter);
    items->addWidget(title);
    items->addSpacing(18);

    local_ = new DskSourceOption(theme, QStringLiteral("dsk-source-local"), QStringLiteral("本地数据源"), this);
    // Fixed text, so it is set once; the cloud card's subtitle depends on the day count and comes
    // from render().
    local_->setSubtitle(QStringLiteral("不拉取云端历史"));
    local_->setOnTap([this] { controller_->tapOption(OvixDataSource::Local); });
    items->addWidget(local_);
    items->addSpacing(12);

    cloud_ = new DskSourceOption(theme, QStringLiteral("dsk-source-cloud"), QStringLiteral("超云端"), this);
    // This card stands for Auto, and render() marks it by the same value; the two have to agree.
    cloud_->setOnTap([this] { controller_->tapOption(OvixDataSource::Auto); });
    items->addWidget(cloud_);
    items->addSpacing(22);

    OvixButtonLook look{OvixButtonVariant::filled, OvixButtonSize::small};
    look.width = kButtonWidth;
    confirm_ = new OvixButton(theme, QStringLiteral("继续"), look, defaultMotionGate(), this);
    confirm_->setKey(QStringLiteral("dsk-source-confirm"));
    // The action stays in place while busy, since the controller's confirm() ignores the call
    // then.
    confirm_->setAction([this] { controller_->confirm(); });
    items->addWidget(confirm_, 0, Qt::AlignHCenter);

    connect(controller_, &DskSourcePickController::changed, this, [this] { render(); });
    // The controller's starting values raise no signal, so they are drawn here.
    render();
}

// With a selected source other than Local or Auto, neither card is marked.
void DskSourcePick::render()
{
    const DskSourcePickController &c = *controller_;
    local_->setSelected(c.marks(OvixDataSource::Local));
    cloud_->setSelected(c.marks(OvixDataSource::Auto));
    cloud_->setSubtitle(c.cloudSubtitle());
    confirm_->setBusy(c.busy());
}

} // namespace orvane
