/*
 * Builds the radar screen and ties its widgets to one RadarState. The state emits changed, and
 * render then reads everything again and updates the labels, the disc and the card; taps and the
 * retry button go the other way, into the state. App visibility is passed on to the state, and the
 * motion switch to the disc. The constructor creates the widgets, connects the signals, renders
 * once and only then boots the state.
 */
#include "radar/radar_page.h"

#include "core/api/core_client.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "radar/radar_card.h"
#include "radar/radar_disc_view.h"
#include "radar/radar_state.h"
#include "ui/kit/go_settings_prompt.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/window/app_visibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvane {

// The base class reads the theme before inputs_ takes the argument over by move, so the body uses
// inputs_ alone.
RadarPage::RadarPage(RadarPageInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("radarPage"));
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    if (!inputs_.visibility)
        inputs_.visibility = &AppVisibility::instance();
    // The gate is asked again at each use rather than stored as a value, so it follows the window
    // the page is in at that moment.
    if (!inputs_.motion)
        inputs_.motion = [this] { return dialogMotionPlays(this); };
    RadarPorts ports;
    ports.client = inputs_.screens.client;
    ports.session = inputs_.screens.session;
    ports.locate = inputs_.locate;
    ports.timers = inputs_.timers;
    // The state gets the visibility as it is now; later changes reach it through the setForeground
    // connection below.
    state_ = new RadarState(std::move(ports), inputs_.visibility->isForeground(), this);
    setAppBar(new FriendPageBar(theme, QStringLiteral("雷达加朋友"), QStringLiteral("radar-title")));

    // The widgets below are made without a parent: the layouts hand them to content, and the
    // scroll area takes content over, so the page ends up owning them all.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    count_ = friendLabel(theme, QString(), 14, colours.textSecondary, QStringLiteral("radar-count"));
    count_->setAlignment(Qt::AlignHCenter);
    column->addWidget(count_);

    locating_ = new QWidget;
    locating_->setObjectName(QStringLiteral("radar-locating"));
    locating_->setAccessibleName(QStringLiteral("定位中"));
    // As high as the disc that takes its place, so what lies below does not jump when locating
    // ends.
    locating_->setFixedHeight(280);
    auto *locatingLine = new QVBoxLayout(locating_);
    locatingLine->addWidget(new OvixLoading(colours, OvixLoadingSize::large), 0, Qt::AlignCenter);
    column->addWidget(locating_, 0, Qt::AlignHCenter);
    disc_ = new RadarDiscView(theme, inputs_.screens.faces);
    column->addWidget(disc_, 0, Qt::AlignHCenter);

    empty_ = friendLabel(theme, QStringLiteral("暂未发现附近的人 · 同时打开雷达的人会出现在这里"), 13,
                         colours.textSecondary, QStringLiteral("radar-empty"));
    empty_->setAlignment(Qt::AlignHCenter);
    empty_->setWordWrap(true);
    column->addWidget(empty_);

    failed_ = new QWidget;
    auto *failedLine = new QVBoxLayout(failed_);
    failedLine->setContentsMargins(0, 0, 0, 0);
    failedLine->setSpacing(4);
    QLabel *failedText = friendLabel(theme, QStringLiteral("未能获取定位 · 请检查系统定位开关后重试"), 13,
                                     colours.textSecondary, QStringLiteral("radar-locate-failed"));
    failedText->setAlignment(Qt::AlignHCenter);
    failedText->setWordWrap(true);
    failedLine->addWidget(failedText);
    OvixButton *retry = friendTextButton(theme, QStringLiteral("重试"), QStringLiteral("radar-retry"));
    retry->setAction([this] { state_->retryLocate(); });
    failedLine->addWidget(retry, 0, Qt::AlignHCenter);
    column->addWidget(failed_);

    card_ = new RadarCard(theme, state_);
    column->addWidget(card_);
    column->addStretch(1);
    QLabel *privacy = friendLabel(theme, QStringLiteral("离开此页面即关闭雷达，位置仅用于在场发现，不会保存"), 12,
                                  colours.textHint, QStringLiteral("radar-privacy"));
    privacy->setAlignment(Qt::AlignHCenter);
    privacy->setWordWrap(true);
    column->addWidget(privacy);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    setBody(scroll);

    // Needs disc_ to exist. The page may not be in its final window yet, so showEvent runs this
    // again.
    followMotion();
    connect(inputs_.visibility, &AppVisibility::changed, state_, &RadarState::setForeground);
    connect(state_, &RadarState::changed, this, &RadarPage::render);
    connect(state_, &RadarState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, inputs_.screens.theme); });
    connect(state_, &RadarState::locateDenied, this, [this](const QString &message) {
        // Linux offers no settings page to send the user to: the prompt only explains.
        showGoSettingsPrompt(this, inputs_.screens.theme, radarDeniedPrompt(message), AppSettingsOpener());
    });
    render();
    // Comes after the connections because boot runs at once up to its first real wait and may emit
    // on the way.
    state_->boot();
}

RadarPage::~RadarPage()
{
    // The state withdraws the presence as it goes; the views that read it go first.
    disconnect(state_, nullptr, this, nullptr);
    // Deleting the state here, instead of leaving it to the page's list of children, runs its
    // destructor while the page's own members still exist. The disconnect before it keeps its
    // signals from reaching a page that is being torn down.
    delete state_;
}

void RadarPage::render()
{
    const RadarState &s = *state_;
    const bool known = s.position().has_value();
    const int present = s.presentCount();
    count_->setVisible(known);
    count_->setText(QStringLiteral("100 米内 · ") + QString::number(present) + QStringLiteral(" 人"));
    locating_->setVisible(s.locating());
    // The disc comes up as soon as locating ends, even when it failed: the count is hidden then,
    // and the failure text with its retry button stands below the disc.
    disc_->setVisible(!s.locating());
    // Dots that are leaving do not count as present, so this line can appear while the last blips
    // are still on the disc.
    empty_->setVisible(known && present == 0);
    failed_->setVisible(!s.locating() && !known);

    const std::optional<ProfileInfo> &me = s.me();
    const QString name = me ? me->displayName().trimmed() : QString();
    // A missing or blank name gives "我"; "Li" gives "L".
    const QString letter = name.isEmpty() ? QStringLiteral("我") : name.left(1);
    const std::optional<QString> face =
        me && inputs_.screens.client ? friendFaceUrl(*inputs_.screens.client, me->avatarUrl) : std::nullopt;
    disc_->setMe(letter, face);
    // A tap selects in the state, whose changed signal leads back to render, and the card follows
    // from there.
    disc_->setDots(s, [this](const QString &accid) { state_->select(accid); });
    card_->render();
}

void RadarPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    followMotion();
}

void RadarPage::followMotion()
{
    // The switch is the one of the window the page is in, known for sure once it shows there.
    DialogMotionStore &store = dialogMotionOf(this);
    // A different store means the page is now in another window. The old link is cut so that only
    // the present window's switch is heard; on the first call there is no link and the disconnect
    // does nothing.
    if (motionStore_.data() != &store) {
        disconnect(motionLink_);
        motionStore_ = &store;
        // The store only says when to look; the answer comes from the gate, so one passed in
        // through the inputs still decides.
        motionLink_ = connect(&store, &DialogMotionStore::changed, this,
                              [this] { disc_->setReducedMotion(!inputs_.motion()); });
    }
    // Runs even when the store is the same, since the switch may read differently since the last
    // call.
    disc_->setReducedMotion(!inputs_.motion());
}

void openRadarPage(const FriendScreens &screens, QWidget *from)
{
    // Everything but the screens stays at its default, so the constructor and the state fall back
    // on the process's visibility, the system's timers and locator, and the dialog-motion
    // preference.
    RadarPageInputs inputs;
    inputs.screens = screens;
    pushFriendPage(screens, from, new RadarPage(std::move(inputs)), QStringLiteral("radar"));
}

} // namespace orvane
