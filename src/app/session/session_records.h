#pragma once

#include "core/records/auth_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One remembered account of this computer, as the sign-in screens list it.
struct AccountInfo
{
    QString accid;
    std::optional<QString> email;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;

    bool operator==(const AccountInfo &) const = default;
};

// A stored session: {"accid", "token", "email" only when not empty}.
QString encodeStoredSession(const SessionInfo &session);
// None for anything but an object whose "accid" and "token" are texts (empty ones pass);
// "email" is kept only when it is a non-empty text.
std::optional<SessionInfo> parseStoredSession(const std::optional<QString> &text);

// The saved-account list, most recent first; optional keys only when they hold a value.
QString encodeSavedAccounts(const QList<AccountInfo> &accounts);
// Anything that is not a JSON array reads as no accounts; items that are not objects with a
// non-empty "accid" text are skipped, and the optional texts are kept only when non-empty.
QList<AccountInfo> decodeSavedAccounts(const std::optional<QString> &text);

} // namespace orvane
