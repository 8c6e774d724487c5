#pragma once

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "im/read/nim_read_port.h"
#include "search/search_records.h"
#include "search/search_ticket.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

// What a search box shows of one query's message search.
struct MessageSearchAnswer
{
    QString query;
    QList<MessageSearchHit> messages;
    bool cloudApplicable = true;
    bool cloudUnavailable = false;

    // Whether "云端检索暂不可用" shows under the hits.
    bool showsCloudLine() const { return cloudApplicable && cloudUnavailable; }
};

// The message search behind a search box: a search runs once the text rested for 300 ms, and
// only the newest search answers; an older one stops at its next page read. A search that
// fails as a whole answers no hits with the cloud line. Runs on the owner's thread.
class MessageSearchBox
{
public:
    static constexpr std::chrono::milliseconds kRest{300};

    using Answer = std::function<void(const MessageSearchAnswer &)>;

    // Null clock or timers take the program's own; both must outlive every search started.
    struct Deps
    {
        std::shared_ptr<CoreClient> client;
        std::shared_ptr<NimReadPort> readPort;
        const Clock *clock = nullptr;
        TimerSource *timers = nullptr;
    };

    MessageSearchBox(Deps deps, Answer answer);
    ~MessageSearchBox();
    MessageSearchBox(const MessageSearchBox &) = delete;
    MessageSearchBox &operator=(const MessageSearchBox &) = delete;

    // The signed-in account the searches run for.
    void setSession(QString token, QString accid);
    // The box's text changed. A blank text drops what is waiting or running and answers nothing.
    void edit(const QString &text);

private:
    struct State;
    void start();

    std::shared_ptr<State> state_;
};

} // namespace orvane
