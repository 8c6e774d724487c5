#pragma once

#include "core/base/json.h"

#include <QObject>
#include <QString>
#include <optional>

namespace orvane {

enum class AccessHoldKind { Banned, Locked, Kicked };

struct KickNotice
{
    AccessHoldKind kind = AccessHoldKind::Kicked;
    QString message;
    // The session token of the request whose reply carried the kick; none for the IM
    // service's kicks (the IM client is only ever signed in for the current session). A
    // late reply of an ended session must not end the session that followed it.
    std::optional<QString> token;

    // The notice for an IM kick: reason 1, 2, 3 or none, and the SDK's description text.
    static KickNotice parse(std::optional<int> reason, const std::optional<QString> &description);

    bool operator==(const KickNotice &) const = default;
};

inline const QString kKickedElsewhereText = QStringLiteral("你已在其他设备登录，当前设备已被踢下线");
inline const QString kKickedText = QStringLiteral("你已被踢下线");
inline const QString kBannedText = QStringLiteral("账号已被封禁");

// The process-wide channel through which kicks arrive, from the IM service and from the
// product server's replies. Listeners that connect later do not see earlier notices.
class KickHub : public QObject
{
    Q_OBJECT
public:
    static KickHub &instance();

    void emit(const KickNotice &notice);

Q_SIGNALS:
    void noticed(const orvane::KickNotice &notice);

private:
    KickHub() = default;
};

// The ban reason of an IM kick description, when it names a ban.
std::optional<QString> banMessageOfKickPayload(const std::optional<QString> &text);

// True when the error code's text form is exactly "SESSION_REPLACED".
bool isSessionReplaced(const std::optional<Json> &code);

// Emits the other-device kick when the failed reply's code says the session was replaced;
// the kick carries the token the request was sent with.
void emitIfSessionReplaced(const std::optional<Json> &code, const std::optional<QString> &token = std::nullopt);

// The text form of a JSON value as the server's codes are compared: a text as it is,
// anything else as its JSON text; none for an absent value or one nested too deeply to write.
std::optional<QString> jsonTextForm(const std::optional<Json> &value);

} // namespace orvane
