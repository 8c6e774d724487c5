#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

// What the team card's profile edit answers: both fields trimmed, the name never empty.
struct DskTeamCardProfile
{
    QString name;
    QString announcement;
};

// The team card's "编辑群资料" dialog on white: name and announcement; none when cancelled.
QCoro::Task<std::optional<DskTeamCardProfile>> showDskTeamCardProfile(QWidget *anchor, QString name,
                                                                      QString announcement);

} // namespace orvane
