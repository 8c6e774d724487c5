#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class Clock;
class DevAccounts;
class DevDatabase;
class DevSensitiveWords;
class DevSessions;
class DevUpdatePackages;
class ImServiceSide;

// What every route group of the product API works with.
struct DevContext
{
    DevDatabase &db;                      // the product's tables (same file as the IM service)
    std::shared_ptr<ImServiceSide> im;    // the IM service: messages live there, one store
    DevAccounts &accounts;                // accounts, passwords, profiles
    DevSessions &sessions;                // bearer session tokens
    const Clock &clock;
    std::function<void(const QString &)> log; // the server's log (e-mail codes go here)
    QString publicBase;                   // "http://127.0.0.1:<port>": absolute file addresses
    std::shared_ptr<DevSensitiveWords> sensitiveWords; // the word list served; set by its routes
    std::shared_ptr<DevUpdatePackages> updatePackages; // the packages under /updates/; set by the server
};

} // namespace orvane
