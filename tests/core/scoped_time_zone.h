#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace orvane::test {

// Sets the process time zone (a POSIX TZ text, so no zone database is needed) for one
// test and restores the previous one afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *tz) : hadTz_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadTz_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool hadTz_;
    QByteArray old_;
};

// UTC+8 all year, and New York with its daylight saving rule.
inline constexpr const char *kTzChina = "CST-8";
inline constexpr const char *kTzNewYork = "EST5EDT,M3.2.0,M11.1.0";

} // namespace orvane::test
