#pragma once

#include "teams/console/team_console_rules.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class DskSwitch;
class FriendTapRow;
class OvixButton;
class OvixTeamAvatar;
class TeamConsoleState;

// What the console view hands back to the page it is part of.
struct TeamConsoleViewHooks
{
    std::function<void()> editProfile; // "公开信息"
    std::function<void()> leave;       // "退出群聊"
};

// The body of the management console: the overview, members, permissions, switches, danger
// and leave groups of the user's role. Built once; render() shows what the role and the team
// say and fills in the values. The questions before an action (mode picker, confirmations,
// password, dialogs) are asked here and their answers go to the state.
class TeamConsoleView final : public QWidget
{
public:
    TeamConsoleView(const OvixTheme &theme, TeamConsoleState &state, TeamConsoleViewHooks hooks,
                    QWidget *parent = nullptr);

    void render();

    // The actions behind the controls, for the controls and for tests.
    QCoro::Task<void> pickMuteMode();
    QCoro::Task<void> confirmClearMessages();
    QCoro::Task<void> confirmWipeMemory();
    QCoro::Task<void> resignManager();
    QCoro::Task<void> openOwnerSend();
    QCoro::Task<void> applyQuota();
    QCoro::Task<void> openMembers();
    QCoro::Task<void> openJoinRequests();
    QCoro::Task<void> openAdminPicker();
    QCoro::Task<void> openSpeakWindows();

private:
    QWidget *buildOverview();
    QWidget *buildMembers();
    QWidget *buildPermissions();
    QWidget *buildSwitches();
    QWidget *buildDanger();
    QWidget *buildLeave();
    void renderAvatar();
    // Runs a page seam and reloads the team after it when `reload`.
    QCoro::Task<void> afterPage(QCoro::Task<void> page, bool reload);

    OvixTheme theme_;
    TeamConsoleState &state_;
    TeamConsoleViewHooks hooks_;
    // Overview.
    QWidget *overview_;
    QVBoxLayout *avatarSlot_;
    OvixTeamAvatar *avatar_ = nullptr;
    QString avatarShown_;
    QLabel *name_;
    QLabel *count_;
    QLabel *quota_;
    QLabel *overflow_;
    QLabel *lock_;
    QWidget *staffButtons_;
    OvixButton *iconButton_;
    // Members.
    FriendTapRow *allMembers_;
    QLabel *allMembersText_;
    FriendTapRow *joinRequests_;
    FriendTapRow *quotaApply_;
    QLabel *quotaLimit_;
    FriendTapRow *admins_;
    QLabel *adminsValue_;
    // Permissions.
    FriendTapRow *muteAll_;
    QLabel *muteValue_;
    FriendTapRow *ownerSend_;
    FriendTapRow *speak_;
    QLabel *speakValue_;
    QWidget *speakChevron_;
    // Switches.
    QWidget *switches_;
    QList<DskSwitch *> switchRows_;
    // Danger.
    QWidget *danger_;
    FriendTapRow *clear_;
    QWidget *dangerDivider_;
    FriendTapRow *wipe_;
    // Leave.
    QWidget *leaveGroup_;
    OvixButton *resign_;
    OvixButton *leave_;
};

} // namespace orvane
