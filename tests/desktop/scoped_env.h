#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace orvane::test {

// Sets (or unsets, with none) one environment variable for the scope of a test.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<QByteArray> old_;
};

} // namespace orvane::test
