#pragma once

#include "core/records/team_profile.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// What the manager picker is opened with.
struct TeamAdminPickerInputs
{
    FriendScreens screens; // client, session, theme, faces
    QString teamId;
};

// What one save of the managers came to: the account ids whose change failed (each with its
// reason) and those the read-back disagrees with.
struct TeamAdminSaveOutcome
{
    QStringList failures;   // "ov5（…）", "回读失败（…）"
    QStringList mismatches; // raw account ids
    bool clean() const { return failures.isEmpty() && mismatches.isEmpty(); }
    // "失败：a、b；回读不一致：c", the parts that apply; empty when clean.
    QString text() const;
};

// The owner's choice of managers: the loaded team, the ticked account ids in the order they
// were ticked, and the save that adds, then removes, one at a time, and then reads the team
// back to see what really happened. Results that arrive after it is gone are dropped.
class TeamAdminPickerState final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kSavedText = QStringLiteral("已更新管理员");

    explicit TeamAdminPickerState(TeamAdminPickerInputs inputs, QObject *parent = nullptr);

    const TeamAdminPickerInputs &inputs() const { return inputs_; }
    const std::optional<TeamProfile> &team() const { return team_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::optional<QString> &error() const { return error_; }
    const QStringList &selected() const { return selected_; }
    bool isSelected(const QString &accid) const { return selected_.contains(accid); }

    bool selfIsOwner() const;
    // Everybody but the owner, in the team's order.
    QList<TeamMemberInfo> candidates() const;
    QStringList currentManagers() const;
    QString labelOf(const TeamMemberInfo &member) const;
    bool canSave() const { return !loading_ && !saving_ && selfIsOwner(); }

    QCoro::Task<void> load();
    void toggle(const QString &accid);
    // Applies the difference; asks to close the page only when everything held.
    QCoro::Task<void> save();

Q_SIGNALS:
    void changed();
    void snack(const QString &text);
    // The page is to close, `farewell` to show on the page it returns to.
    void closeRequested(const QString &farewell);

private:
    TeamAdminPickerInputs inputs_;
    std::optional<TeamProfile> team_;
    QStringList selected_;
    QHash<QString, QString> remarks_;
    bool loading_ = true;
    bool saving_ = false;
    std::optional<QString> error_;
    int loadGeneration_ = 0;
};

// The account ids of a team's managers, in the team's order.
QStringList teamManagerAccids(const TeamProfile &team);

} // namespace orvane
