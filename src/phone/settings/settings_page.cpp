/*
 * Builds the phone settings page as a column of rows and carries out what a tap on each row asks
 * for. The constructor hands its inputs to a SettingsPageState, which decides whether the optional
 * rows appear and what they read; its changed signal is wired to refresh, and fill lays the rows
 * out from the state's current answers. Plain entries push a further page, while the guide, the
 * storage mode, the data source and the sign-out run as coroutines that wait for a check, a sheet
 * or a dialog. The page can be destroyed during such a wait, so they look at a QPointer before
 * touching it again.
 */
#include "phone/settings/settings_page.h"

#include "chat/chat_recall_notice_store.h"
#include "chat/chat_run_services.h"
#include "friends/blocklist_page.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "im/hidden/hidden_controller.h"
#include "im/stores/read_receipts_store.h"
#include "phone/settings/display_pages.h"
#include "phone/settings/language_page.h"
#include "phone/settings/message_notify_page.h"
#include "phone/settings/settings_state.h"
#include "phone/settings/settings_storage.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// The base is initialised before the members, so args.theme is read before args is moved away.
// Code in the body has to use args_, since the parameter is left moved-from.
SettingsPage::SettingsPage(PhoneSettingsArgs args, QWidget *parent)
    : SettingsPageFrame(args.theme, QStringLiteral("设置"), parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("settings-page"));
    SettingsPageState::Inputs inputs;
    inputs.permission = args_.notifyPermission ? args_.notifyPermission : defaultNotifyPermission();
    inputs.dataSources = args_.dataSources;
    inputs.channel = args_.channel;
    // args_.hidden is a callable and is asked once, here. The state follows the controller it gets
    // now, so a controller registered later is not picked up by an open page.
    inputs.hidden = args_.hidden ? args_.hidden() : activeHiddenConversationController();
    state_ = new SettingsPageState(std::move(inputs), this);
    connect(state_, &SettingsPageState::changed, this, &SettingsPage::refresh);
    // Back from the system's settings: the guide follows what the user changed there.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive)
            state_->checkPermission();
    });
    // The rows are drawn before the first check is asked, so the page does not wait for the
    // notification port. The guide row is absent at this point because the state holds no answer
    // yet.
    refresh();
    state_->start();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settingsDisplay"),
                                         .title = QStringLiteral("界面与显示"),
                                         .action = [this] { openDisplay(); }}));
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settingsLanguage"),
                                         .title = QStringLiteral("语言文化"),
                                         .action = [this] { openLanguage(); }}));
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settingsMessageNotify"),
                                         .title = QStringLiteral("消息通知"),
                                         .action = [this] { openMessageNotify(); }}));
    // The guide has two forms: with no notification service it carries a subtitle that offers
    // another check, otherwise there is no subtitle and the title turns to the danger colour. Both
    // share one key and one action, and tapGuide picks the step to take.
    if (state_->guideShown()) {
        SettingsRowSpec guide{.key = QStringLiteral("settingsNotifyClosed"),
                              .title = state_->guideTitle(),
                              .subtitle = state_->guideSubtitle(),
                              .subtitleKey = QStringLiteral("settingsNotifyClosed-hint"),
                              .chevron = false,
                              .action = [this] { tapNotifyGuide(); }};
        // Refused for good, the way back is in the system's settings: a warning. A missing
        // service is a fact of the desktop the user runs, said plainly.
        if (!state_->noNotifyService())
            guide.titleColour = QColor::fromRgba(kSettingsDanger);
        column->addWidget(settingsRow(look, guide));
    }
    SettingsRowSpec hidden{.key = QStringLiteral("settings-hidden-storage"),
                           .title = QStringLiteral("隐藏会话（存储）模式"),
                           .subtitle = state_->hiddenStorageLabel(),
                           .subtitleKey = QStringLiteral("settings-hidden-storage-value")};
    // Without a controller the row still shows the device label but gets no action, so a sheet
    // whose choice could not be stored is not opened.
    if (state_->hiddenStorageOffered())
        hidden.action = [this] { pickHiddenStorage(); };
    column->addWidget(settingsRow(look, hidden));
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settings-blocklist"),
                                         .title = QStringLiteral("黑名单"),
                                         .action = [this] { openBlocklist(); }}));
    column->addWidget(settingsGap(16));
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settingsStorageSpace"),
                                         .title = QStringLiteral("存储空间"),
                                         .action = [this] { openStorage(); }}));
    if (state_->dataSourceOffered()) {
        column->addWidget(settingsGap(16));
        column->addWidget(settingsRow(look, {.key = QStringLiteral("dataSourceDebug"),
                                             .title = QStringLiteral("数据源（调试）"),
                                             .subtitle = state_->dataSourceLabel(),
                                             .subtitleKey = QStringLiteral("dataSourceDebug-value"),
                                             .action = [this] { pickDataSource(); }}));
    }
    column->addWidget(settingsGap(16));
    // The row is kept in a variable because its label is looked up after it is built. findChild
    // gives the first QLabel below the row, or null, and then the alignment is left alone.
    FriendTapRow *logout = settingsRow(look, {.key = QStringLiteral("logoutButton"),
                                              .title = QStringLiteral("退出登录"),
                                              .chevron = false,
                                              .titleColour = QColor::fromRgba(kSettingsDanger),
                                              .action = [this] { confirmSignOut(); }});
    // Centred, as a button rather than an entry.
    if (auto *title = logout->findChild<QLabel *>())
        title->setAlignment(Qt::AlignCenter);
    column->addWidget(logout);
    column->addWidget(settingsGap(16));
}

QCoro::Task<void> SettingsPage::tapNotifyGuide()
{
    QPointer<SettingsPage> self(this);
    // tapGuide answers true only when it checked again and the service is still missing. Opening
    // the system's settings answers false, so no message appears in that case.
    const bool stillMissing = co_await state_->tapGuide();
    // A check that finds nothing new says so: a tap must not look dead.
    if (self && stillMissing)
        showFriendSnack(self, SettingsPageState::kStillNoNotifyService, self->theme());
}

QCoro::Task<void> SettingsPage::pickHiddenStorage()
{
    // The choices carry the mode as an int inside a QVariant, and an invalid QVariant means
    // nothing was picked. The page is tested after each wait, first before reaching its state and
    // again before showing the message.
    QPointer<SettingsPage> self(this);
    const QVariant chosen = co_await settingsChoose(
        this, theme(),
        {{SettingsPageState::kHiddenDevice, QVariant(int(HiddenStorageMode::device)), QStringLiteral("hiddenStorage-device")},
         {SettingsPageState::kHiddenCloud, QVariant(int(HiddenStorageMode::cloud)), QStringLiteral("hiddenStorage-cloud")}});
    if (!self || !chosen.isValid())
        co_return;
    // The result is false when the mode stayed as it was, also when the controller has gone while
    // the sheet was open. Only then is the user told; a change that worked shows through the row's
    // own label.
    const bool done = co_await self->state_->setHiddenStorage(HiddenStorageMode(chosen.toInt()));
    if (!self || done)
        co_return;
    showFriendSnack(self, SettingsPageState::kHiddenNotChanged, self->theme());
}

QCoro::Task<void> SettingsPage::pickDataSource()
{
    QPointer<SettingsPage> self(this);
    QList<SettingsChoice> rows;
    // With no controller this is empty, and an empty optional equals none of the sources, so no
    // row of the sheet is marked. With Local in effect, only the Local row compares equal.
    const std::optional<OvixDataSource> effective = state_->effectiveSource();
    for (OvixDataSource source : {OvixDataSource::Auto, OvixDataSource::Local, OvixDataSource::Nim, OvixDataSource::Core})
        rows.append({dataSourceLabel(source), QVariant(int(source)),
                     QStringLiteral("dataSource-") + ovixDataSourceName(source), effective == source});
    const QVariant chosen = co_await settingsChoose(this, theme(), std::move(rows));
    if (!self || !chosen.isValid())
        co_return;
    // Nothing is reported afterwards: a stored change comes back through the state's changed
    // signal, which redraws the row.
    co_await self->state_->chooseDataSource(OvixDataSource(chosen.toInt()));
}

QCoro::Task<void> SettingsPage::confirmSignOut()
{
    QPointer<SettingsPage> self(this);
    // The theme is copied, as is the one captured by the button builder below, so neither depends
    // on the page while the dialog is open.
    const OvixTheme look = theme();
    FriendConfirm ask;
    ask.title = QStringLiteral("退出登录");
    ask.text = QStringLiteral("退出后需重新登录才能使用。");
    ask.confirm = [look] {
        OvixButton *yes = friendTextButton(look, QStringLiteral("退出登录"), QStringLiteral("logoutConfirmButton"),
                                           QColor::fromRgba(kSettingsDanger));
        return yes;
    };
    const bool confirmed = co_await friendConfirm(this, look, std::move(ask));
    if (!self || !confirmed)
        co_return;
    // The page goes with the routes above the home: what the sign-out needs is taken first.
    std::function<QCoro::Task<void>()> signOut = self->args_.signOut;
    // Pages are removed from the top until one is left: at depth 3, two removals. This page is
    // among those removed when it lies above the home, so from here on neither self nor args_ may
    // be used, only the local signOut. Signing out comes last, once those pages are off the stack.
    if (PageStack *stack = PageStack::of(self)) {
        while (stack->depth() > 1)
            stack->remove(stack->top());
    }
    if (signOut)
        co_await signOut();
}

void SettingsPage::openDisplay()
{
    pushSettingsPage(this, new DisplayPage(args_.skin, args_.fontWeight, theme(), args_.dialogMotion), QStringLiteral("settingsDisplay"));
}

void SettingsPage::openLanguage()
{
    pushSettingsPage(this, new LanguagePage(theme()), QStringLiteral("settingsLanguage"));
}

void SettingsPage::openMessageNotify()
{
    // The notification page works on what it is given here: the client, the session token, the
    // push port and the keep-alive input are all passed on from this page's own arguments.
    MessageNotifyArgs notify;
    notify.theme = theme();
    notify.keepAliveEntry = false;
    notify.core = args_.core;
    notify.token = args_.session.token;
    notify.pushPort = args_.pushPort;
    notify.brandName = args_.brandName;
    notify.keepAlive = args_.keepAlive;
    // The switches of the engine's own storage, which its chat pages read.
    if (args_.chat) {
        // get() hands out plain pointers, so ownership stays with the run services. Without run
        // services both fields keep their defaults.
        notify.readReceipts = args_.chat->readReceipts.get();
        notify.recallNotices = args_.chat->recallNotices.get();
    }
    pushSettingsPage(this, new MessageNotifyPage(std::move(notify)), QStringLiteral("settingsMessageNotify"));
}

void SettingsPage::openBlocklist()
{
    // The block list is read through the core client, so without one the tap does nothing.
    if (!args_.core)
        return;
    FriendScreens screens;
    screens.client = args_.core;
    screens.session = args_.session;
    screens.theme = theme();
    pushSettingsPage(this, new BlocklistPage(std::move(screens), args_.blockEvents), QStringLiteral("blocklist"));
}

void SettingsPage::openStorage()
{
    // A handler given by the caller replaces the built-in storage page completely, and it receives
    // this page as the widget to open from.
    if (args_.openStorage)
        args_.openStorage(this);
    else
        openPhoneStorage(this, theme(), args_.chat);
}

} // namespace orvane
