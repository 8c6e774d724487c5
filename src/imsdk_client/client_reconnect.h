#pragma once

#include "core/async/wait_scope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

namespace orvane {

class ClientCore;
class TimerSource;

// Brings a session back after its link to the service was lost: the client shows it is
// signing in, then signs in again with the session's token after 1, 2, 4 … up to 30 s, and
// the sync after each sign-in catches up on what it missed. It stops when the service
// refuses the token (the session ends signed out) or when the user signs out or in meanwhile.
class ClientReconnect
{
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{30'000};

    ClientReconnect(ClientCore &client, TimerSource &timers);
    ~ClientReconnect();

private:
    void onLost();
    QCoro::Task<void> run(quint64 serial);

    ClientCore &client_;
    TimerSource &timers_;
    QObject context_;
    WaitScope waits_;
    bool running_ = false;
};

} // namespace orvane
