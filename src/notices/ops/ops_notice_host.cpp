#include "notices/ops/ops_notice_host.h"

#include "core/api/radar_notice_feedback_api.h"
#include "core/async/signal_once.h"
#include "notices/notice_center.h"
#include "notices/ops/ops_notice_dialog.h"
#include "notices/ops/ops_notice_ledger.h"
#include "ui/window/window_theme.h"

#include <QSet>
#include <exception>

namespace orvane {
namespace {

// One page is enough for the badge: the server lists the newest notices first.
constexpr int kListedPageSize = 50;

QCoro::Task<void> markOpsNoticeRead(qint64 id)
{
    OpsNoticeLedger::instance().mark(id);
    co_return;
}

OvixTheme themeOver(const QWidget *over)
{
    if (const WindowTheme *theme = WindowTheme::of(over))
        return theme->theme();
    return ovixSnowTheme();
}

} // namespace

QCoro::Task<void> showOpsNoticeDialog(QWidget *over, NoticeEvent event, NoticeBodyServices body,
                                      std::function<QCoro::Task<void>()> onAck)
{
    if (!over)
        co_return;
    QPointer<OpsNoticeDialog> dialog = new OpsNoticeDialog(over, event, themeOver(over), std::move(body));
    try {
        // The dialog dies with `over`; the wait then ends as abandoned.
        co_await signalOnce(dialog.data(), &OpsNoticeDialog::acknowledged, dialog.data());
    } catch (const AbandonedError &) {
        co_return;
    }
    if (!dialog)
        co_return;
    dialog->setBusy(true);
    if (onAck) {
        try {
            co_await onAck();
        } catch (const std::exception &) {
            // Marking read never fails the user: the dialog still closes.
        }
    }
    if (dialog)
        dialog->finish();
}

OpsNoticeHost::OpsNoticeHost(QWidget *over, OpsNoticeHostInputs inputs)
    : QObject(over), over_(over), inputs_(std::move(inputs))
{
    if (!inputs_.present) {
        inputs_.present = [body = inputs_.body](QWidget *at, NoticeEvent event, std::function<QCoro::Task<void>()> onAck) {
            return showOpsNoticeDialog(at, std::move(event), body, std::move(onAck));
        };
    }
    listen();
    start();
}

OpsNoticeHost::~OpsNoticeHost()
{
    QObject::disconnect(link_);
}

void OpsNoticeHost::setAccount(std::optional<QString> account, QString token)
{
    const bool sameAccount = account == inputs_.account;
    const bool sameToken = token == inputs_.token;
    inputs_.account = std::move(account);
    inputs_.token = std::move(token);
    if (!sameAccount) {
        start();
        return;
    }
    // The same account signed in afresh: its list may be read now.
    if (!sameToken && ready_)
        refreshListed();
}

void OpsNoticeHost::setNotices(NoticeCenterSignals *notices)
{
    if (notices == inputs_.notices)
        return;
    inputs_.notices = notices;
    listen();
}

QCoro::Task<void> OpsNoticeHost::start()
{
    QPointer<OpsNoticeHost> self(this);
    const int generation = ++startGeneration_;
    ready_ = false;
    std::shared_ptr<OpsNoticeReadStore> store = inputs_.makeStore ? inputs_.makeStore() : createOpsNoticeReadStore();
    // The ledger is the process's: it outlives this host, so the bind may finish without it.
    co_await OpsNoticeLedger::instance().bind(inputs_.account, std::move(store));
    if (!self || generation != startGeneration_ || !over_)
        co_return;
    ready_ = true;
    refreshListed();
    pump();
}

QCoro::Task<void> OpsNoticeHost::refreshListed()
{
    if (inputs_.token.isEmpty() || !inputs_.client)
        co_return;
    QPointer<OpsNoticeHost> self(this);
    const int generation = startGeneration_;
    // Held here, so the call may finish after the host has gone.
    std::shared_ptr<RadarNoticeFeedbackApi> client = inputs_.client;
    OpsNoticePage page;
    try {
        page = co_await client->listNotices(inputs_.token, kListedPageSize, std::nullopt);
    } catch (const std::exception &) {
        // The badge keeps the last list.
        co_return;
    }
    if (!self || !over_ || generation != startGeneration_)
        co_return;
    QSet<qint64> ids;
    for (const OpsNoticeSummary &summary : std::as_const(page.items))
        ids.insert(summary.id);
    OpsNoticeLedger::instance().replaceListed(ids);
}

void OpsNoticeHost::listen()
{
    QObject::disconnect(link_);
    link_ = {};
    if (inputs_.notices)
        link_ = connect(inputs_.notices.data(), &NoticeCenterSignals::notice, this, &OpsNoticeHost::onNotice);
}

void OpsNoticeHost::onNotice(const NoticeEvent &event)
{
    if (!event.opsNoticeId)
        return;
    OpsNoticeLedger &ledger = OpsNoticeLedger::instance();
    ledger.rememberSender(event.senderId);
    const qint64 id = *event.opsNoticeId;
    if (ledger.has(id) || onScreen_ == id)
        return;
    for (const NoticeEvent &waiting : std::as_const(queue_)) {
        if (waiting.opsNoticeId == id)
            return;
    }
    queue_.append(event);
    pump();
}

void OpsNoticeHost::pump()
{
    while (ready_ && !showing_ && !queue_.isEmpty() && over_) {
        NoticeEvent next = queue_.takeFirst();
        if (OpsNoticeLedger::instance().has(*next.opsNoticeId))
            continue;
        showing_ = true;
        onScreen_ = next.opsNoticeId;
        present(std::move(next));
        return;
    }
}

QCoro::Task<void> OpsNoticeHost::present(NoticeEvent event)
{
    QPointer<OpsNoticeHost> self(this);
    const qint64 id = *event.opsNoticeId;
    // Copied: the host may be gone before the dialog closes.
    const auto show = inputs_.present;
    try {
        co_await show(over_.data(), std::move(event), [id] { return markOpsNoticeRead(id); });
    } catch (const std::exception &) {
        // A dialog that failed to show counts as closed.
    }
    if (!self)
        co_return;
    showing_ = false;
    onScreen_.reset();
    if (over_)
        pump();
}

} // namespace orvane

#include "moc_ops_notice_host.cpp"
