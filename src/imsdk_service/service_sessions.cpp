/*
 * Keeps the table of signed-in clients and their upload tokens in memory. A login that passes its
 * checks adds a row with a fresh client id, the lookups walk the rows in sign-in order, and a kick
 * removes the row before telling the connection. Each upload token is held twice, in its session's
 * list by age and in a map from token to client id, so code that adds or drops one must keep both
 * in step. The connection pointers are borrowed and never deleted here, so a row must be closed
 * before its connection is destroyed.
 */
#include "imsdk_service/service_sessions.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_wire/service_connection.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>

namespace orvane {

ServiceSessions::ServiceSessions(ImServiceSide &side) : side_(side) {}

NimResult<NimLoginClient> ServiceSessions::open(const QString &appKey, const QString &accountId,
                                                const QString &token, NimLoginClient client,
                                                ServiceConnection *connection)
{
    using Answer = NimResult<NimLoginClient>;
    if (!side_.available())
        return Answer::failure(nimcode::kUnavailable, nimcode::unavailableText());
    // Two empty keys would compare equal, so emptiness is refused on its own.
    if (appKey.isEmpty() || appKey != side_.appKey())
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("appKey does not match the IM service"));
    const int verdict = side_.accounts().checkCredentials(accountId, token);
    if (verdict == nimcode::kAccountNotFound)
        return Answer::failure(verdict, QStringLiteral("account not found"));
    if (verdict != nimcode::kOk)
        return Answer::failure(verdict, QStringLiteral("invalid token"));
    // Replaces whatever id the caller's record carried. The counter starts at 1 and only grows, so
    // the first login becomes client-1 and closing a client does not free its id.
    client.clientId = QStringLiteral("client-%1").arg(nextClient_++);
    client.timestamp = side_.nowMs();
    sessions_.push_back(ServiceSession{accountId, client, connection});
    return Answer::success(client);
}

void ServiceSessions::close(const QString &clientId)
{
    std::erase_if(sessions_, [&](const ServiceSession &s) { return s.client.clientId == clientId; });
    // Tokens are matched by owner, since the session's own list went with the row above. An
    // unknown id matches nothing in either container.
    std::erase_if(uploadTokens_, [&](const auto &entry) { return entry.second == clientId; });
}

QString ServiceSessions::issueUploadToken(const QString &clientId)
{
    auto session = std::find_if(sessions_.begin(), sessions_.end(),
                                [&](const ServiceSession &s) { return s.client.clientId == clientId; });
    if (session == sessions_.end())
        return {};
    // Eight 32-bit words are 32 random bytes, which become 64 hex characters.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    session->uploadTokens.append(token);
    uploadTokens_[token] = clientId;
    // The 33rd token makes the list 33 long, so the oldest is taken off it and out of the map, and
    // stops being accepted.
    while (session->uploadTokens.size() > kMaxUploadTokens)
        uploadTokens_.erase(session->uploadTokens.takeFirst());
    return token;
}

std::optional<QString> ServiceSessions::accountOfUploadToken(const QString &token) const
{
    auto it = uploadTokens_.find(token);
    if (token.isEmpty() || it == uploadTokens_.end())
        return std::nullopt;
    const ServiceSession *session = find(it->second);
    if (!session)
        return std::nullopt;
    return session->accountId;
}

const ServiceSession *ServiceSessions::find(const QString &clientId) const
{
    for (const ServiceSession &session : sessions_) {
        if (session.client.clientId == clientId)
            return &session;
    }
    return nullptr;
}

QList<NimLoginClient> ServiceSessions::clients(const QString &accountId) const
{
    QList<NimLoginClient> out;
    for (const ServiceSession &session : sessions_) {
        if (session.accountId == accountId)
            out.append(session.client);
    }
    return out;
}

// Ids from open() are never empty, so the default exceptClientId leaves nobody out.
QList<ServiceConnection *> ServiceSessions::connections(const QString &accountId, const QString &exceptClientId) const
{
    QList<ServiceConnection *> out;
    for (const ServiceSession &session : sessions_) {
        if (session.accountId == accountId && session.client.clientId != exceptClientId)
            out.append(session.connection);
    }
    return out;
}

QStringList ServiceSessions::onlineAccounts() const
{
    QStringList out;
    for (const ServiceSession &session : sessions_) {
        if (!out.contains(session.accountId))
            out.append(session.accountId);
    }
    return out;
}

bool ServiceSessions::kick(const QString &clientId, const NimKickedOfflineDetail &detail)
{
    const ServiceSession *session = find(clientId);
    if (!session)
        return false;
    // Copied out first, because close() erases the row that session points to. Lookups made during
    // the delivery no longer find the client.
    ServiceConnection *connection = session->connection;
    close(clientId);
    connection->deliverKick(detail);
    return true;
}

int ServiceSessions::kickAccount(const QString &accountId, std::optional<NimKickedOfflineReason> reason,
                                 std::optional<QString> reasonDesc)
{
    int count = 0;
    // clients() returns a copy, so kick() can erase rows while this loop runs.
    for (const NimLoginClient &client : clients(accountId)) {
        NimKickedOfflineDetail detail;
        detail.reason = reason;
        detail.reasonDesc = reasonDesc;
        if (kick(client.clientId, detail))
            ++count;
    }
    return count;
}

} // namespace orvane
