#pragma once

#include "im/teams/team_exit_records.h"

#include <QObject>

namespace orvane {

// The process-wide stream of team exit notices that screens listen to. A notice sent while
// nobody listens is lost.
class TeamExitHub : public QObject
{
    Q_OBJECT
public:
    static TeamExitHub &instance();

    void add(const orvane::TeamExitNotice &notice) { Q_EMIT exited(notice); }

Q_SIGNALS:
    void exited(const orvane::TeamExitNotice &notice);

private:
    TeamExitHub() = default;
};

} // namespace orvane
