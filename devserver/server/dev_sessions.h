#pragma once

#include <QString>
#include <optional>

namespace orvane {

class Clock;
class DevDatabase;

// What a bearer token says about its session.
struct DevSessionCheck
{
    enum class Verdict { Live, Unknown, Replaced, Expired };
    Verdict verdict = Verdict::Unknown;
    QString accid;
};

// Bearer session tokens: random (32 bytes from the system generator), stored only as hashes.
// A new sign-in of an account on the same platform replaces its earlier session there: the
// old token then answers "SESSION_REPLACED".
class DevSessions
{
public:
    DevSessions(DevDatabase &db, const Clock &clock);

    // Opens a session and answers its token.
    QString open(const QString &accid, const QString &platform, const QString &deviceName);
    DevSessionCheck check(const QString &token) const;
    // A fresh lifetime for a live session; answers the seconds it now lasts.
    qint64 refresh(const QString &token);
    void close(const QString &token);

    static constexpr qint64 kLifetimeSeconds = 7 * 24 * 3600;

private:
    DevDatabase &db_;
    const Clock &clock_;
};

} // namespace orvane
