#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/team_admin_records.h"
#include "teams/console/team_console_rules.h"
#include "teams/console/team_owner_send_form.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class NimSession;
class TeamProfileState;

// The IM conversation type of the team (2 a team, 3 a super team): from the conversation row
// the page was opened with when its IM id names this team, else from the IM SDK's joined
// teams; none when neither says.
QCoro::Task<std::optional<int>> teamConversationTypeCode(std::optional<ConversationSummary> row, QString teamId,
                                                         QString selfAccid, std::shared_ptr<NimSession> nim);

// The management console's actions over the team page's state: its own busy flags (clear,
// wipe, icon), the requests, and the outcomes as the page's toasts. The questions before an
// action (pickers, confirmations, the password) are the view's; what they answered comes here.
// Results that arrive after the page went are dropped.
class TeamConsoleState final : public QObject
{
    Q_OBJECT
public:
    explicit TeamConsoleState(TeamProfileState &page, QObject *parent = nullptr);

    TeamProfileState &page() const { return *page_; }
    TeamConsolePlan plan() const;
    bool clearing() const { return clearing_; }
    bool wiping() const { return wiping_; }
    bool iconUploading() const { return iconUploading_; }
    int muteMode() const;
    // The upgrade status line of the team's latest request; empty for none.
    QString quotaStatus() const;

    // A mode picked in "群禁言": sent unless it is the current one.
    QCoro::Task<void> applyMuteMode(int mode);
    QCoro::Task<bool> setSwitch(TeamSwitch which, bool on);
    // "换群头像": pick, check, upload, save. Ignored while one runs.
    QCoro::Task<void> changeIcon();
    // Clears the history for everyone (the owner answered both questions), then this device's
    // copy. Ignored while one runs.
    QCoro::Task<void> clearMessages();
    // Wipes the team's memory with the login password. Ignored while one runs.
    QCoro::Task<void> wipeMemory(QString password);
    // Gives up the manager role; the console closes when it held.
    QCoro::Task<bool> resign();

    // What the owner-send dialog needs; none (with the toast "暂无群成员" for an empty list)
    // when it cannot open.
    std::optional<TeamOwnerSendInputs> ownerSendInputs();
    // The levels to upgrade to; none after the toast of a failure.
    QCoro::Task<std::optional<QList<TeamLevel>>> loadLevels();
    QCoro::Task<void> submitUpgrade(qint64 levelId, QString reason);
    // What the upgrade dialog closed with: the toast, and a reload after a filed request.
    void upgradeClosed(const QString &text);

Q_SIGNALS:
    void changed();

private:
    void toast(const QString &text);

    QPointer<TeamProfileState> page_;
    bool clearing_ = false;
    bool wiping_ = false;
    bool iconUploading_ = false;
};

} // namespace orvane
