/*
 * Signs out the account's other clients that belong to the same device series as this one. The
 * walk lists the clients, reads the current one to learn its id and, if need be, its series, then
 * tests each listed client and kicks the matches one after another. The series comes from an
 * explicit custom type where there is one, otherwise from words in the operating system and login
 * type. The service may be destroyed during an await, so its guarded pointer is tested again
 * before further use.
 */
#include "im/session/login_clients.h"

#include "im/session/nim_session_log.h"
#include "imsdk/nim_login_service.h"

#include <QRegularExpression>

namespace orvane {
namespace {

const QString kLoginClientsListOp = QStringLiteral("kick 列端");
const QString kLoginClientsCurrentOp = QStringLiteral("kick 当前端");
const QString kLoginClientsKickOp = QStringLiteral("kick");

// Reads the current client; none (logged) when it cannot be had.
QCoro::Task<std::optional<NimLoginClient>> loginClientsCurrent(QPointer<NimLoginService> login)
{
    try {
        const NimResult<NimLoginClient> current = co_await login->getCurrentLoginClient();
        if (!current.ok()) {
            logNimFailure(kLoginClientsCurrentOp, current.code, current.desc);
            co_return std::nullopt;
        }
        co_return current.data;
    } catch (...) {
        logNimFailure(kLoginClientsCurrentOp, std::nullopt, std::nullopt, std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<int> loginClientsWalk(QPointer<NimLoginService> login, std::optional<int> customClientType)
{
    const NimResult<QList<NimLoginClient>> listed = co_await login->getLoginClients();
    if (!listed.ok()) {
        logNimFailure(kLoginClientsListOp, listed.code, listed.desc);
        co_return 0;
    }
    const QList<NimLoginClient> clients = listed.data.value_or(QList<NimLoginClient>{});
    if (!login)
        co_return 0;

    const std::optional<NimLoginClient> current = co_await loginClientsCurrent(login);
    // Without its own id this client could not be told apart from the others in the list, so
    // nobody is signed out.
    if (!current || current->clientId.isEmpty())
        co_return 0;
    const std::optional<int> series = customClientType ? customClientType : seriesFromClientHints(current);
    if (!series)
        co_return 0;

    // With series 5, a client of custom type 8 is skipped, one without a custom type whose system
    // is "macOS" is kicked, and this client itself is left out by its id.
    int count = 0;
    for (const NimLoginClient &client : clients) {
        if (!shouldKickAsSameSeries(client, current->clientId, *series))
            continue;
        if (!login)
            break;
        // Caught for each client, so one failed kick does not keep the remaining ones from being
        // tried.
        try {
            const NimStatus kicked = co_await login->kickOfflineClient(client);
            if (kicked.ok())
                ++count;
            else
                logNimFailure(kLoginClientsKickOp, kicked.code, kicked.desc);
        } catch (...) {
            logNimFailure(kLoginClientsKickOp, std::nullopt, std::nullopt, std::current_exception());
        }
    }
    co_return count;
}

} // namespace

std::optional<int> seriesFromClientHints(const std::optional<NimLoginClient> &client)
{
    if (!client)
        return std::nullopt;
    static const QRegularExpression dropped(QStringLiteral("[\\s_\\-]"));
    const QString os = client->os.value_or(QString()).toLower();
    const QString loginType =
        client->type == NimLoginClientType::Unknown ? QString() : nimLoginClientTypeName(client->type).toLower();
    QString hints = os + QLatin1Char(' ') + loginType;
    // Removing separators lets spellings meet: "Mac OS X" becomes "macosx", which contains
    // "macos".
    hints.remove(dropped);

    // Asked before the mobile words, because an iPad whose login type mentions iOS would otherwise
    // count as mobile.
    if (hints.contains(QStringLiteral("ipad")))
        return kNimSeriesDesktop;
    if (hints.contains(QStringLiteral("android")) || hints.contains(QStringLiteral("ios")))
        return kNimSeriesMobile;
    if (hints.contains(QStringLiteral("windows")) || hints.contains(QStringLiteral("macos")))
        return kNimSeriesDesktop;
    // The bare name "mac" does not contain "macos", so it is compared as a whole, and the login
    // type is accepted too.
    if (os == QStringLiteral("mac") || client->type == NimLoginClientType::Mac)
        return kNimSeriesDesktop;
    // Comes last, so "web" decides only when no operating system was recognised.
    if (hints.contains(QStringLiteral("web")))
        return kNimSeriesWeb;
    return std::nullopt;
}

bool shouldKickAsSameSeries(const NimLoginClient &client, const QString &currentClientId, int series)
{
    if (currentClientId.isEmpty() || client.clientId.isEmpty() || client.clientId == currentClientId)
        return false;
    // A custom type of 1 or more settles the matter, whatever the hints say; zero, a negative
    // value or none falls through to the hints.
    if (client.customClientType && *client.customClientType >= 1)
        return series > 0 && series == *client.customClientType;
    const std::optional<int> hinted = seriesFromClientHints(client);
    return hinted && *hinted == series;
}

QCoro::Task<int> kickSameSeriesClients(QPointer<NimLoginService> login, std::optional<int> customClientType)
{
    if (!login)
        co_return 0;
    try {
        // An exception while listing the clients ends here, logged and answered with 0.
        co_return co_await loginClientsWalk(login, customClientType);
    } catch (...) {
        logNimFailure(kLoginClientsKickOp, std::nullopt, std::nullopt, std::current_exception());
        co_return 0;
    }
}

} // namespace orvane
