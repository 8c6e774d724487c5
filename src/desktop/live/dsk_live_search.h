#pragma once

#include "core/base/time_source.h"
#include "search/message_search_box.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace orvane {

class DskLiveHome;
class DskLivePeople;

// The message search behind the shell's search box for the live home's account: it searches
// the local message store (hidden conversations too) and the product server once the box has
// rested, and keeps the newest answer for the boards. It follows the home's client, port and
// session as they change; with no client or port yet it answers nothing.
class DskLiveSearch final : public QObject
{
    Q_OBJECT
public:
    // Null clock or timers take the program's own; both outlive the search.
    DskLiveSearch(DskLiveHome &home, const Clock *clock, TimerSource *timers, QObject *parent = nullptr);
    ~DskLiveSearch() override;

    // The box's committed text; a blank text drops what waits or runs.
    void edit(const QString &text);
    const MessageSearchAnswer &answer() const { return answer_; }

Q_SIGNALS:
    void changed();

private:
    void take(const MessageSearchAnswer &answer);

    QPointer<DskLiveHome> home_;
    const Clock *clock_;
    TimerSource *timers_;
    std::unique_ptr<MessageSearchBox> box_;
    std::shared_ptr<CoreClient> boxClient_;
    std::shared_ptr<NimReadPort> boxPort_;
    MessageSearchAnswer answer_;
};

// Opens the conversation of a "p2p:" or "team:" key in the live home: its row when the home
// holds one (hidden or not), else a person's conversation opened on the server through the
// people, else a team's row placed under the title. Never fails.
QCoro::Task<void> dskOpenConversationKey(QPointer<DskLiveHome> home, QPointer<DskLivePeople> people,
                                         QString conversationKey, QString title);

} // namespace orvane
