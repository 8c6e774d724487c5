/*
 * Turns an accepted scan into its follow-up and decides whether a new scan page is shown. The loop
 * awaits a page, then the action for the code's kind, and only a team join can ask for another
 * round; a profile or web sign-in ends it.
 */
#include "qr/ovix_scan_dispatch.h"

namespace orvane {

QCoro::Task<bool> actOnOvixScan(OvixQr qr, OvixScanActions actions)
{
    switch (qr.kind) {
    case OvixQr::Kind::AddQr: {
        const QString accid = qr.id.trimmed();
        if (accid.isEmpty() || !actions.openPerson)
            co_return false;
        FriendInfo person;
        person.accid = accid;
        FriendOpening opening(std::move(person));
        opening.initiallyFriend = false;
        opening.shareCard = true;
        // The profile lives on by itself: the loop does not wait for it.
        actions.openPerson(opening);
        co_return false;
    }
    case OvixQr::Kind::WebLoginQr:
        if (actions.openWebLogin)
            co_await actions.openWebLogin(qr.id);
        co_return false;
    case OvixQr::Kind::JoinQr:
        if (!actions.joinTeam)
            co_return false;
        co_return co_await actions.joinTeam(qr.id);
    }
    co_return false;
}

QCoro::Task<void> openOvixScan(OvixScanPresent present, OvixScanActions actions, std::function<bool()> mounted)
{
    while (!mounted || mounted()) {
        const std::optional<OvixQr> answer = co_await present();
        // The page that started the loop may go away while the scan is open, so it is checked
        // again before the code is acted on.
        if ((mounted && !mounted()) || !answer)
            co_return;
        const bool again = co_await actOnOvixScan(*answer, actions);
        if (!again)
            co_return;
    }
}

} // namespace orvane
