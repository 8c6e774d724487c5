#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

class TimerSource;

// Which child window ids are being closed and which are closed, so that overlapping closes
// of one id run once. An id stays closed until it is opened again.
class DskChildCloseBook
{
public:
    // False when the id is closed; otherwise marks it closing and says whether it was not yet.
    bool begin(const QString &id);
    bool allowsTouch(const QString &id) const { return closing_.contains(id) && !closed_.contains(id); }
    void finish(const QString &id);
    // The id is opened again.
    void reopen(const QString &id) { closed_.remove(id); }

private:
    QSet<QString> closed_;
    QSet<QString> closing_;
};

// One child window as the close sequence sees it.
struct DskChildHandle
{
    std::function<void()> hide;                    // may throw
    std::function<QCoro::Task<void>()> askToClose; // may fail or never end
};

inline constexpr std::chrono::milliseconds kDskChildCloseWait{500};

// Closes the child windows of an id once: hides each, asks it to close and waits at most
// kDskChildCloseWait for its answer. takeKnown hands over the windows tracked for the id;
// lookup finds them when none were tracked.
QCoro::Task<void> dskShutdownChildren(std::shared_ptr<DskChildCloseBook> book,
                                      std::function<QList<DskChildHandle>()> lookup,
                                      std::function<QList<DskChildHandle>()> takeKnown, QString windowId,
                                      TimerSource &timers);

} // namespace orvane
