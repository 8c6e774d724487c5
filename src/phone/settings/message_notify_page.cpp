/*
 * Shows the message notification switches and keeps them in step with the stores behind them. A
 * switch writes to its store or to the push switch object, whose change signal makes the page fill
 * its list again from the present values. The page holds guarded pointers to stores it does not
 * own, while the push switch object is its child. The do-not-disturb row opens a further page that
 * works on the same notification settings store.
 */
#include "phone/settings/message_notify_page.h"

#include "chat/chat_recall_notice_store.h"
#include "friends/friend_page_kit.h"
#include "im/stores/notify_user_settings_store.h"
#include "im/stores/read_receipts_store.h"
#include "notices/push_desktop_mutex_switch.h"
#include "phone/settings/dnd_periods_page.h"
#include "ui/kit/dsk_switch.h"

#include <QVBoxLayout>

namespace orvane {

// The base takes its copy of the theme before the arguments are moved into the member, since bases
// are initialised first.
MessageNotifyPage::MessageNotifyPage(MessageNotifyArgs args, QWidget *parent)
    : SettingsPageFrame(args.theme, QStringLiteral("消息通知"), parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("message-notify-page"));
    readReceipts_ = args_.readReceipts ? args_.readReceipts : &ShowReadReceiptStore::instance();
    recallNotices_ = args_.recallNotices ? args_.recallNotices : &ShowRecallNoticeStore::instance();
    notify_ = args_.notify ? args_.notify : &NotifyUserSettingsStore::instance();
    PushDesktopMutexSwitchDeps deps;
    deps.token = args_.token;
    deps.port = args_.pushPort;
    deps.core = args_.core;
    // Has to exist before the first refresh, because fill asks it for its visibility without a
    // null check.
    push_ = new PushDesktopMutexSwitch(std::move(deps), this);

    connect(readReceipts_, &StoredSwitch::changed, this, &MessageNotifyPage::refresh);
    connect(recallNotices_, &StoredSwitch::changed, this, &MessageNotifyPage::refresh);
    connect(notify_, &NotifyUserSettingsStore::changed, this, &MessageNotifyPage::refresh);
    connect(push_, &PushDesktopMutexSwitch::changed, this, &MessageNotifyPage::refresh);
    // Draws the values known so far. The loads follow the connections, so an answer that arrives
    // at once still reaches refresh.
    refresh();
    // Each store reads once per process and then tells.
    readReceipts_->load();
    recallNotices_->load();
    notify_->load();
    push_->start();
}

MessageNotifyPage::~MessageNotifyPage() = default;

void MessageNotifyPage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    // The switch callbacks keep these guarded copies. If a store is gone, its switch shows off and
    // a tap on it does nothing.
    QPointer<StoredSwitch> reads = readReceipts_;
    QPointer<StoredSwitch> recalls = recallNotices_;
    QPointer<NotifyUserSettingsStore> notify = notify_;
    settingsSwitch(look, column, QStringLiteral("settingsShowReadReceipt"), QStringLiteral("显示消息已读状态"), std::nullopt,
                   reads && reads->show(), [reads](bool on) {
                       if (reads)
                           reads->setShow(on);
                   });
    settingsSwitch(look, column, QStringLiteral("settingsRecallNotice"), QStringLiteral("撤回消息提示"),
                   QStringLiteral("仅单聊显示；群聊不提示"), recalls && recalls->show(), [recalls](bool on) {
                       if (recalls)
                           recalls->setShow(on);
                   });
    // Each switch replaces one field of the settings this list was built from.
    const NotifyUserSettings settings = notify ? notify->settings() : NotifyUserSettings{};
    // The callbacks send back a whole settings record, so fields they do not touch come from the
    // copy taken at this fill. The store's change signal brings a new fill and with it a fresh
    // copy; without that, a second switch would undo the first. With ring on and vibrate off,
    // switching vibrate on sends both as on and the rest as it was.
    auto store = [notify](NotifyUserSettings changed) {
        if (notify)
            notify->update(std::move(changed));
    };
    settingsSwitch(look, column, QStringLiteral("settingsNotifyShowDetail"), QStringLiteral("通知显示消息详情"),
                   std::nullopt, settings.showDetail,
                   [settings, store](bool on) { store(settings.copyWith({.showDetail = on})); });
    settingsSwitch(look, column, QStringLiteral("settingsNotifyRing"), QStringLiteral("通知响铃"), std::nullopt,
                   settings.ring, [settings, store](bool on) { store(settings.copyWith({.ring = on})); });
    settingsSwitch(look, column, QStringLiteral("settingsNotifyVibrate"), QStringLiteral("通知振动"), std::nullopt,
                   settings.vibrate, [settings, store](bool on) { store(settings.copyWith({.vibrate = on})); });
    // The summary is made from the same copy as the switches above, so a change of the periods
    // shows here at the next fill.
    column->addWidget(settingsRow(look, {.key = QStringLiteral("settingsNotifyDnd"),
                                         .title = QStringLiteral("免打扰设置"),
                                         .subtitle = notifyDndSummary(settings),
                                         .subtitleKey = QStringLiteral("settingsNotifyDnd-summary"),
                                         .action = [this] { openDnd(); }}));
    // Asked at each fill, so the row can come and go with the push switch's change signal while
    // the page stays open.
    if (push_->visible()) {
        QPointer<PushDesktopMutexSwitch> push(push_);
        settingsSwitch(look, column, PushDesktopMutexSwitch::kKey, PushDesktopMutexSwitch::kTitle, std::nullopt,
                       push_->value(), [push](bool on) {
                           if (push)
                               push->change(on);
                       });
    }
    column->addWidget(settingsGap(16));
}

// Hands on the theme in use now, which may differ from the one the page was opened with. The store
// is the one picked in the constructor, not the possibly null argument, so edits made on the next
// page come back here through its change signal. The result of the pushed page is not needed and
// its task is dropped.
void MessageNotifyPage::openDnd()
{
    DndPeriodsArgs dnd;
    dnd.theme = theme();
    dnd.keepAliveEntry = args_.keepAliveEntry;
    dnd.notify = notify_;
    dnd.brandName = args_.brandName;
    dnd.keepAlive = args_.keepAlive;
    pushSettingsPage(this, new DndPeriodsPage(std::move(dnd)), QStringLiteral("settingsNotifyDnd"));
}

} // namespace orvane
