/*
 * Completes a set of openers: each empty one gets a lambda that builds its page from fresh inputs
 * and pushes it, while one the host has set stays as it is. The lambdas copy what they need out of
 * the TeamProfileInputs, because they run after that reference may have ended. The source widget
 * and the team id arrive with each call.
 */
#include "teams/console/team_console_pages.h"

#include "chat/composer/file_dialog_port.h"
#include "im/session/nim_session.h"
#include "im/teams/team_ops.h"
#include "teams/admin/managers/team_admin_picker_page.h"
#include "teams/admin/requests/team_join_requests_page.h"
#include "teams/admin/speak/speak_windows_page.h"
#include "teams/console/team_image_pick.h"
#include "teams/members/team_members_page.h"

namespace orvane {
namespace {

// Pushes the page as the screens push pages and completes when it is closed.
QCoro::Task<void> pushTeamConsolePage(FriendScreens screens, QWidget *from, QWidget *page, QString name)
{
    // The parameters are values, so the coroutine frame holds them until the page closes. The
    // page's result is dropped.
    co_await pushFriendPage(screens, from, page, name);
}

} // namespace

TeamConsoleSeams withTeamConsolePages(TeamConsoleSeams seams, const TeamProfileInputs &inputs)
{
    const FriendScreens screens = inputs.screens;
    if (!seams.openMembers) {
        seams.openMembers = [screens, nim = inputs.nim, uploader = inputs.uploader,
                             events = inputs.teamEvents](QWidget *from, QString teamId) {
            TeamMembersInputs members;
            members.screens = screens;
            members.teamId = std::move(teamId);
            members.nim = nim;
            members.uploader = uploader;
            members.teamEvents = events;
            return pushTeamConsolePage(screens, from, new TeamMembersPage(std::move(members)),
                                       QStringLiteral("teamMembers"));
        };
    }
    if (!seams.openJoinRequests) {
        std::shared_ptr<NimTeamOps> ops = inputs.teamOps;
        // The host's own operations come first, then ones made from the session's SDK. They are
        // made once here and shared by each later opening of the page.
        if (!ops && inputs.nim)
            ops = std::make_shared<NimTeamOps>(inputs.nim->sdk());
        seams.openJoinRequests = [screens, ops](QWidget *from, QString teamId) {
            TeamJoinRequestsInputs requests;
            requests.screens = screens;
            requests.teamId = std::move(teamId);
            // With neither operations nor a session, decideOnCloud keeps its default.
            if (ops)
                requests.decideOnCloud = teamJoinCloudDecision(ops);
            return pushTeamConsolePage(screens, from, new TeamJoinRequestsPage(std::move(requests)),
                                       QStringLiteral("teamJoinRequests"));
        };
    }
    if (!seams.openAdminPicker) {
        seams.openAdminPicker = [screens](QWidget *from, QString teamId) {
            return pushTeamConsolePage(screens, from,
                                       new TeamAdminPickerPage(TeamAdminPickerInputs{screens, std::move(teamId)}),
                                       QStringLiteral("teamAdminPicker"));
        };
    }
    if (!seams.openSpeakWindows) {
        // The spans come with the call, so the page starts from the list the caller has at that
        // moment.
        seams.openSpeakWindows = [screens](QWidget *from, QString teamId, QList<SpeakSpan> windows) {
            return pushTeamConsolePage(
                screens, from, new SpeakWindowsPage(SpeakWindowsInputs{screens, std::move(teamId), std::move(windows)}),
                QStringLiteral("speakWindows"));
        };
    }
    // One dialog port is created here and serves each later pick.
    if (!seams.pickImage)
        seams.pickImage = teamImagePickOver(std::make_shared<QtFileDialogPort>());
    return seams;
}

} // namespace orvane
