#pragma once

#include "desktop/shell/dsk_shell_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class DskShellList;

// The team panel beside the open team conversation: whether it is open, the snapshot it loaded
// or its error, and the team board's operations that change what it shows. An answer that
// arrives after the panel closed or opened again, or after the shell stopped, changes nothing.
class DskShellTeamPanel final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kTeamLoadFailed = QStringLiteral("群资料没有加载出来");

    // The list tells which conversation the panel opens for.
    DskShellTeamPanel(DskShellContext &context, const DskShellList &list);

    bool isOpen() const { return open_; }
    bool loading() const { return loading_; }
    // Counts the openings: one panel widget lasts as long as one opening.
    int generation() const { return generation_; }
    const std::optional<DskTeamSnapshot> &snapshot() const { return snapshot_; }
    const std::optional<QString> &error() const { return error_; }

    QCoro::Task<void> openTeam();
    void closeTeam();
    // Closes the panel without telling the view: the caller's own change does.
    void dropPanel();
    // After new inputs: the panel closes once its conversation is no longer the selected one,
    // and reads its team again when the board counts a change of the team since it last read.
    void followSelection();

    // The panel's own operations.
    QCoro::Task<void> reloadOpenTeam();
    QCoro::Task<void> setChatBannedMode(int mode);
    QCoro::Task<DskTeamSnapshot> saveTeamEdit(std::optional<QString> name, std::optional<QString> announcement);
    QCoro::Task<QList<SpeakSpan>> saveSpeakWindows(QList<SpeakSpan> windows);
    // A team action, then a reload (avatar, invite, resign, member actions) or a close
    // (leave, dismiss) while the panel is open.
    QCoro::Task<void> teamActionThenReload(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> teamActionThenClose(std::function<QCoro::Task<void>()> action);

Q_SIGNALS:
    void changed();
    // The open team's profile was saved; emitted before changed(), so a card showing the
    // same team can take the new snapshot in the same rebuild.
    void edited(const DskTeamSnapshot &snapshot);

private:
    const DskDesktopShell &inputs() const { return context_.inputs(); }

    DskShellContext &context_;
    const DskShellList &list_;
    bool open_ = false;
    bool loading_ = false;
    int generation_ = 0;
    std::optional<QString> key_;
    int changesSeen_ = 0; // the board's count of team changes when the panel last read
    int reads_ = 0;       // reads of the team started, so that only the newest one lands
    std::optional<DskTeamSnapshot> snapshot_;
    std::optional<QString> error_;
};

} // namespace orvane
