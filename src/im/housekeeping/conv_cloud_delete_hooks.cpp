/*
 * Supplies the two steps that need a live service: asking the IM cloud whether a conversation
 * still exists, and deleting its counterpart on the product server. The server step works from the
 * IM id alone, so it lists the account's conversations, finds the matching row and deletes by that
 * row's id. Returning normally means nothing is left to do; throwing means the step is not
 * finished.
 */
#include "im/housekeeping/conv_cloud_delete_hooks.h"

#include "core/api/conversation_api.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

#include <QStringList>

namespace orvane {
namespace {

// A failed server delete that still leaves the conversation hidden.
bool coreHideGoneAlready(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        // Tested before the text, so a failure without a reply is never taken for a finished
        // delete.
        if (core.status() == 0 || looksLikeTransportFailure(core))
            return false;
        if (core.status() == 404)
            return true;
        const QString text = failureText(core).toLower();
        return text.contains(QStringLiteral("不存在")) || text.contains(QStringLiteral("not exist"));
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<std::optional<CloudConversationSnapshot>> probeCloudConversation(NimConversationDeleter deleter,
                                                                             QString nimId)
{
    // A failed lookup throws through to the caller; none is returned only when the cloud answered
    // that the conversation does not exist.
    const CloudConversationPresence presence = co_await deleter.lookupCloudConversation(nimId);
    if (!presence.exists)
        co_return std::nullopt;
    co_return CloudConversationSnapshot{presence.lastMessageAt};
}

QCoro::Task<void> hideCoreConversation(std::shared_ptr<ConversationApi> server, std::optional<QString> sessionToken,
                                       QString signedInAccount, QString nimId)
{
    // An id such as "a|2|b" gives owner a, type 2 and target b. With fewer than three parts no row
    // could ever be matched, so the step ends quietly, even with no session.
    const QStringList parts = nimId.split(QLatin1Char('|'));
    if (parts.size() < 3)
        co_return;
    // Finishing here would drop a delete the server still owes: the entry must wait.
    if (!sessionToken || sessionToken->isEmpty() || !server || signedInAccount.trimmed().isEmpty())
        throw StateError(QStringLiteral("no signed-in session to hide the conversation with"));
    if (parts[0].trimmed() != signedInAccount.trimmed())
        throw StateError(QStringLiteral("the conversation belongs to another account"));
    const bool team = parts[1] == QLatin1String("2") || parts[1] == QLatin1String("3");
    const QString target = parts[2];

    const QList<ConversationSummary> rows = co_await server->listConversations(*sessionToken);
    std::optional<qint64> serverId;
    for (const ConversationSummary &row : rows) {
        // The kind has to match as well as the id, or a team and a person sharing the same id text
        // could be confused and the wrong conversation deleted.
        if (row.peer.isTeam() != team)
            continue;
        const QString key = team ? row.peer.teamId.value_or(QString()) : row.peer.accid;
        if (key == target) {
            serverId = row.id;
            break;
        }
    }
    // No row means the server lists no such conversation, which counts as done.
    if (!serverId)
        co_return;

    std::exception_ptr failure;
    try {
        co_await server->deleteConversation(*sessionToken, *serverId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Anything but an already missing conversation goes on to the caller as the original
    // exception, with its type intact.
    if (failure && !coreHideGoneAlready(failure))
        std::rethrow_exception(failure);
}

} // namespace orvane
