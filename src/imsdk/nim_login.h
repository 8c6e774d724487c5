#pragma once

#include <QString>
#include <optional>

namespace orvane {

// The platform kinds of login clients, as the IM service names them.
enum class NimLoginClientType { Unknown = 0, Android = 1, Ios = 2, Pc = 4, WindowsPhone = 8, Web = 16, Rest = 32, Mac = 64 };

// The lower-case name of a login type ("android", "ios", "pc", "mac", "web", ...).
QString nimLoginClientTypeName(NimLoginClientType type);

// One signed-in client of an account.
struct NimLoginClient
{
    QString clientId;
    NimLoginClientType type = NimLoginClientType::Unknown;
    std::optional<QString> os;
    qint64 timestamp = 0;
    std::optional<QString> customTag;
    std::optional<int> customClientType;

    bool operator==(const NimLoginClient &) const = default;
};

enum class NimKickedOfflineReason { ClientExclusive = 1, Server = 2, Client = 3 };

struct NimKickedOfflineDetail
{
    std::optional<NimKickedOfflineReason> reason;
    std::optional<QString> reasonDesc;
    NimLoginClientType clientType = NimLoginClientType::Unknown;
    std::optional<int> customClientType;

    bool operator==(const NimKickedOfflineDetail &) const = default;
};

enum class NimLoginStatus { Logout = 0, Logined = 1, Logining = 2 };

// Authentication types of the IM service: 0 a static token (the only one this layer takes).
inline constexpr int kNimAuthStaticToken = 0;

// Sign-in options; unset values are the SDK's defaults.
struct NimLoginOption
{
    std::optional<bool> offline;   // sign in from this client's local data
    std::optional<int> authType;
    std::optional<int> retryCount;
    std::optional<int> timeoutMs;
    std::optional<bool> forceMode;
    std::optional<int> syncLevel;
};

} // namespace orvane
