#pragma once

#include "core/base/time_source.h"
#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "friends/friend_screens.h"
#include "teams/create/create_team_rules.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NimSession;
class NimUploader;
class SensitiveRuntime;
struct TeamProfile;

// What the create team page is opened with. Only `screens` is needed.
struct CreateTeamInputs
{
    FriendScreens screens;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    TimerSource *timers = nullptr;         // the system's when none
    SensitiveRuntime *sensitive = nullptr; // the process's when none
    // Shows the new team's conversation (the desktop selects it in its messages pane); none
    // puts a chat page in place of the create page.
    std::function<void(const ConversationSummary &conversation)> enterChat;
};

// Creating a team from picked friends: the automatic name passes the sensitive-word check, the
// creation has 35 s, and a failure or the time limit holds the button for 10 s. A creation that
// answers after its limit still opens its team while the state lives (so that a retry does not
// make a second one). Answers after it is gone change nothing.
class CreateTeamState final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCreateLimit{35'000};
    static constexpr int kCooldownSeconds = 10;
    static inline const QString kTimedOut = QStringLiteral("建群超时，请稍后再试");
    static inline const QString kTooFrequent = QStringLiteral("请求过于频繁，请稍后再试。");

    explicit CreateTeamState(CreateTeamInputs inputs, QObject *parent = nullptr);
    ~CreateTeamState() override;

    const CreateTeamInputs &inputs() const { return inputs_; }
    const QStringList &pickedIds() const { return pickedIds_; }
    const QList<FriendInfo> &picked() const { return picked_; }
    bool creating() const { return creating_; }
    int cooldown() const { return cooldown_; }
    const std::optional<QString> &error() const { return error_; }
    bool canSubmit() const { return !creating_ && cooldown_ == 0; }
    // "创建中…", "请 n 秒后再试" or "完成(n)".
    QString buttonText() const;

    // The picker's new list, in picking order.
    void setPicked(const QList<FriendInfo> &picked);
    QString teamName() const { return autoTeamName(picked_); }
    QStringList memberIds() const { return createTeamMemberIds(pickedIds_, inputs_.screens.session.accid); }

    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    // The team was made: its conversation to show.
    void created(const orvane::ConversationSummary &conversation);

private:
    void reachLimit(quint64 attempt);
    void startCooldown();
    void tick();
    void settle(quint64 attempt, const std::optional<TeamProfile> &team, const std::exception_ptr &failure);

    CreateTeamInputs inputs_;
    QStringList pickedIds_;
    QList<FriendInfo> picked_;
    bool creating_ = false;
    int cooldown_ = 0;
    std::optional<QString> error_;
    quint64 attempt_ = 0;         // the newest creation
    quint64 timedOut_ = 0;        // the newest creation that ran out of time
    bool done_ = false;           // a team was made and opened
    std::unique_ptr<Timer> limit_;
    std::unique_ptr<Timer> ticker_;
};

// The conversation of a team the server just made.
ConversationSummary createdTeamConversation(const TeamProfile &team);

} // namespace orvane
