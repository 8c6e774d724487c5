#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace orvane {

struct ConversationSummary;

// The conversation a chat page shows, as the native host knows conversations.
struct ChattingWatch
{
    QString account;     // the peer's account id or the team id
    QString sessionType; // "p2p", "team" or "superTeam"

    bool operator==(const ChattingWatch &) const = default;
};

// Type 1 "p2p", 2 "team", 3 "superTeam"; the account is the peer's account (one to one) or
// team id, else the target of the row's IM conversation id; none for any other type, or when
// neither value is usable (blank or "all").
std::optional<ChattingWatch> chattingWatchOf(const ConversationSummary &conversation, int typeCode);

// One "setChattingAccount" call: both texts trimmed; an empty account clears.
struct ChattingAccountCall
{
    QString account;
    QString sessionType;

    bool clears() const { return account.isEmpty(); }
    bool operator==(const ChattingAccountCall &) const = default;
};

// The clearing call in the background, without a watch, or for a watch the host cannot take
// (account "all", an unknown session type); else the trimmed watch.
ChattingAccountCall chattingAccountCall(bool foreground, const std::optional<ChattingWatch> &watch);

// The native host's "ovix/chatting" channel. Calls must not throw; a host that is not there
// simply ignores them.
class ChattingHost
{
public:
    virtual ~ChattingHost();
    virtual void setChattingAccount(const ChattingAccountCall &call) = 0;
};

// The program's host: this desktop build has no native side for the channel.
class NoChattingHost final : public ChattingHost
{
public:
    void setChattingAccount(const ChattingAccountCall &) override {}
};

// Which conversation is open, for the native host: the one page that held last, while the
// application is in the foreground. Only changes are sent, and a clearing call is never the
// first one the host hears.
class ChattingAccountSync
{
public:
    explicit ChattingAccountSync(std::shared_ptr<ChattingHost> host = std::make_shared<NoChattingHost>());

    // Process-wide: there is one host channel, and at most one open conversation across all
    // windows' pages.
    static ChattingAccountSync &instance();

    // `holder` identifies the page; it becomes the holder with its watch.
    void hold(const void *holder, const ChattingWatch &watch);
    // Clears the watch only when `holder` is the holder: a page that lost the signal to
    // another must not clear it.
    void release(const void *holder);
    void setForeground(bool foreground);

    const void *holder() const { return holder_; }
    const std::optional<ChattingWatch> &watch() const { return watch_; }
    bool foreground() const { return foreground_; }
    // The call the host was last sent (or a clearing call recorded before any was sent).
    const std::optional<ChattingAccountCall> &lastCall() const { return lastCall_; }

private:
    void push();

    std::shared_ptr<ChattingHost> host_;
    const void *holder_ = nullptr;
    std::optional<ChattingWatch> watch_;
    std::optional<ChattingAccountCall> lastCall_;
    // Until told otherwise the application counts as in the foreground.
    bool foreground_ = true;
};

} // namespace orvane
