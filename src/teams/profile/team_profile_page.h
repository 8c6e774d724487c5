#pragma once

#include "teams/profile/team_profile_inputs.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvane {

class ChatSettingsPage;
class DskSwitch;
class FriendFailedPane;
class FriendPageBar;
class FriendTapRow;
class OvixButton;
class TeamConsoleState;
class TeamConsoleView;
class TeamMemberGrid;
class TeamProfileState;
struct TeamMemberInfo;

// The chat information card of one team: its members, name, QR code, announcement and
// introduction, the chat settings of its conversation and the actions of the user's role.
// Renders its TeamProfileState; the blocks are built once and shown or hidden, so the embedded
// chat settings keep their running changes across renders. Closes with true after the user
// left, with "kicked" or "dissolved" when the team events say so, else with nothing.
class TeamProfilePage final : public OvixScaffold
{
public:
    explicit TeamProfilePage(TeamProfileInputs inputs, QWidget *parent = nullptr);
    ~TeamProfilePage() override;

    TeamProfileState &state() const { return *state_; }
    TeamMemberGrid *memberGrid() const { return grid_; }
    // Console mode's controller and body; none in card mode.
    TeamConsoleState *console() const { return console_; }
    TeamConsoleView *consoleView() const { return consoleView_; }
    ChatSettingsPage *chatSettings() const;

    // The actions behind the controls, for the controls and for tests.
    QCoro::Task<void> tapMember(QString key);
    QCoro::Task<void> editProfile();
    QCoro::Task<void> editMemberNick(TeamMemberInfo member);
    QCoro::Task<void> invite();
    QCoro::Task<void> dismissTeam();
    QCoro::Task<void> transferTeam();
    QCoro::Task<void> confirmClearChat();
    QCoro::Task<void> leave();
    QCoro::Task<void> openConsole();
    QCoro::Task<void> openAnnouncement();
    QCoro::Task<void> openIntro();
    QCoro::Task<void> enterChat();
    void openQr();

private:
    void buildBody();
    QWidget *buildCardContent();
    QWidget *buildConsoleContent();
    QWidget *buildInfoGroup();
    QWidget *buildChatGroup();
    void render();
    void renderMembers();
    void renderInfo();
    void renderChatGroup();
    void renderActions();
    void snack(const QString &text);
    void close(const QVariant &result);

    TeamProfileInputs inputs_;
    TeamProfileState *state_;
    FriendPageBar *bar_;
    QStackedLayout *stack_;
    QWidget *loading_;
    FriendFailedPane *failed_;
    QWidget *empty_;
    QScrollArea *scroll_;
    // Console mode.
    TeamConsoleState *console_ = nullptr;
    TeamConsoleView *consoleView_ = nullptr;
    OvixButton *qrEntry_ = nullptr;
    // Members.
    TeamMemberGrid *grid_ = nullptr;
    FriendTapRow *more_;
    QString gridShown_; // what the tiles were made from
    // Information.
    QLabel *lock_;
    FriendTapRow *nameRow_;
    QLabel *nameValue_;
    FriendTapRow *qrRow_;
    FriendTapRow *announcementRow_;
    QLabel *announcementValue_;
    FriendTapRow *introRow_;
    QLabel *introValue_;
    QLabel *inviteClosed_;
    // Chat settings.
    QVBoxLayout *chatColumn_;
    QPointer<ChatSettingsPage> settings_;
    DskSwitch *hide_;
    QWidget *hideDivider_;
    FriendTapRow *clearRow_;
    // Actions.
    QVBoxLayout *actionColumn_;
    QString actionsShape_;

    bool closing_ = false;
    QMetaObject::Connection hiddenChanges_;
    QPointer<QObject> hiddenController_;
};

} // namespace orvane
