/*
 * Runs the scan pane as a loop on one page stack. dskScanFresh() puts a new scan page at the root;
 * when that page accepts a code, dskScanAct() gathers the actions the home can offer, waits for
 * actOnOvixScan() and calls dskScanFresh() again. The context with the weak home and the profile
 * opener is passed by value from round to round. No new page is set once the pane is gone or the
 * home has stopped.
 */
#include "desktop/live/dsk_live_scan.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/shell/dsk_framed_page.h"
#include "im/session/nim_session.h"
#include "qr/ovix_scan_dispatch.h"
#include "qr/scan_qr_page.h"
#include "teams/lookup/team_lookup_page.h"
#include "teams/team_card_join.h"
#include "ui/nav/page_stack.h"

#include <QPointer>

namespace orvane {
namespace {

struct DskScanContext
{
    QPointer<DskLiveHome> home;
    std::function<void(QWidget *, FriendOpening)> openProfile;
};

void dskScanFresh(PageStack *pane, DskScanContext context);

// Pane, opener and id are taken by value so that the coroutine owns them while it waits, whatever
// becomes of the lambda that started it.
QCoro::Task<void> dskApproveWebLogin(QPointer<PageStack> pane,
                                     std::function<QCoro::Task<void>(QWidget *, QString)> open, QString qrId)
{
    if (pane && open)
        co_await open(pane, std::move(qrId));
}

QCoro::Task<void> dskScanAct(QPointer<PageStack> pane, OvixQr qr, DskScanContext context)
{
    if (!pane || !context.home || !context.home->mounted())
        co_return;
    const LiveHomeArgs args = context.home->args();
    OvixScanActions actions;
    actions.openPerson = dskProfileOpener(pane, context.openProfile);
    TeamApplyOnCloud applyOnCloud;
    if (args.nim)
        applyOnCloud = teamApplyOnCloudWith(args.nim->sdk());
    const FriendScreens screens = dskFriendScreens(args.core, args.session);
    actions.joinTeam = [pane, screens, applyOnCloud](QString teamId) {
        return presentTeamQrJoin(pane, screens, std::move(teamId), applyOnCloud);
    };
    // The approval page opens over the scan pane; the home gives it (it lives with the phone
    // pages, which this layer does not reach).
    if (args.approveWebLogin)
        actions.openWebLogin = [pane, open = args.approveWebLogin](QString qrId) {
            return dskApproveWebLogin(pane, open, std::move(qrId));
        };
    co_await actOnOvixScan(std::move(qr), std::move(actions));
    // The pane can go while the action runs, and dskScanFresh() uses its pointer without a test of
    // its own.
    if (pane)
        dskScanFresh(pane, context);
}

void dskScanFresh(PageStack *pane, DskScanContext context)
{
    if (!context.home || !context.home->mounted())
        return;
    // Read again for each page, so the next scan works with the home's present client and session.
    const LiveHomeArgs args = context.home->args();
    ScanQrPageInputs inputs;
    inputs.screens = dskFriendScreens(args.core, args.session);
    inputs.accid = args.session.accid;
    const QString email = args.session.email.value_or(QString()).trimmed();
    inputs.displayName = email.isEmpty() ? QStringLiteral("我") : email;
    if (!email.isEmpty())
        inputs.email = email;
    auto *page = new ScanQrPage(std::move(inputs));
    const QPointer<PageStack> held(pane);
    QObject::connect(page->state(), &ScanQrState::accepted, page, [held, context](const OvixQr &qr) {
        // The returned task is dropped: a QCoro task starts at once and runs on by itself, here
        // with its own copies of the code and the context.
        dskScanAct(held, qr, context);
    });
    // The page before goes with its route, later: it may still be in the call that got here.
    pane->setRoot(page, {QStringLiteral("scan")});
}

} // namespace

DskPageBuilder dskScanBuilder(DskLiveHome *home, std::function<void(QWidget *from, FriendOpening opening)> openProfile)
{
    const QPointer<DskLiveHome> live(home);
    return [live, openProfile]() -> QWidget * {
        if (!live || !live->args().core)
            return nullptr;
        auto *pane = new PageStack;
        pane->setObjectName(QStringLiteral("dsk-scan-pane"));
        dskScanFresh(pane, DskScanContext{live, openProfile});
        return pane;
    };
}

} // namespace orvane
