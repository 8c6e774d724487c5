/*
 * Holds the decisions about message actions that need no SDK call: turning a record into SDK
 * references and voice requests, and testing whether an action applies. The functions depend on
 * their arguments alone, except for the edit limit, which keeps its submit times in a static
 * table. That table has no lock, so calls that reach it must not run at the same time on different
 * threads.
 */
#include "im/send/message_ops_rules.h"

#include "core/records/chat_message.h"

#include <QHash>
#include <QUrl>

namespace orvane {

namespace {

const QString kOpsRulesAac = QStringLiteral("aac");
const QString kOpsRulesSampleRate = QStringLiteral("16000");

// Whole milliseconds, rounded down also before the epoch.
qint64 opsRulesFloorMillis(Instant micros)
{
    // Integer division rounds toward zero, so negative times add 999 first: 1500 gives 1, and
    // -1500 gives -((1500 + 999) / 1000) = -2.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// Lives for the process and is never pruned: one entry per message ever edited.
QHash<QString, qint64> &opsRulesEditSubmits()
{
    static QHash<QString, qint64> submits;
    return submits;
}

} // namespace

NimConversationType nimConversationTypeOfCode(int conversationType)
{
    switch (conversationType) {
    case 3:
        return NimConversationType::SuperTeam;
    case 2:
        return NimConversationType::Team;
    default:
        return NimConversationType::P2p;
    }
}

NimMessageRefer nimMessageReferOf(const QString &conversationId, const ChatMessage &message, int conversationType)
{
    NimMessageRefer refer;
    refer.senderId = message.senderAccid;
    refer.receiverId = message.receiverAccid;
    // A blank client id is not assigned, so the field keeps its default, whereas the server id
    // below is assigned even when it is empty.
    if (!message.clientMsgId.trimmed().isEmpty())
        refer.messageClientId = message.clientMsgId.trimmed();
    refer.messageServerId = message.serverMsgId.value_or(QString()).trimmed();
    refer.conversationType = nimConversationTypeOfCode(conversationType);
    refer.conversationId = conversationId;
    refer.createTime = opsRulesFloorMillis(message.sentAt);
    return refer;
}

bool messageIsPlaceholder(const ChatMessage &message)
{
    if (message.recalled || message.status == QLatin1String("recalled"))
        return false;
    if (message.kind == QLatin1String("text") || message.media)
        return false;
    // A location message whose location is missing goes on to the bracket test, as its content did
    // not arrive either.
    if (message.isLocation() && message.location)
        return false;
    const QString body = message.body.trimmed();
    return body.startsWith(QLatin1Char('[')) && body.endsWith(QLatin1Char(']'));
}

bool canModifyMessage(const ChatMessage &message, Instant now, const QString &selfTeamRole)
{
    return selfTeamRole == QLatin1String("owner") && message.kind == QLatin1String("text") && !message.recalled
           && message.status == QLatin1String("sent") && now - message.sentAt <= kMessageEditWindowMicros;
}

bool modifyMessageSubmitAllowed(const ChatMessage &message, Instant now)
{
    const QString key = voiceToTextKey(message);
    const qint64 nowMs = opsRulesFloorMillis(now);
    QHash<QString, qint64> &submits = opsRulesEditSubmits();
    const auto last = submits.constFind(key);
    // After a submit accepted at 5000 ms, one at 5999 is refused and one at 6000 passes. The
    // refused one is not noted, so repeated attempts do not push the limit further back.
    if (last != submits.constEnd() && nowMs - *last < kMessageEditSubmitGapMs)
        return false;
    submits.insert(key, nowMs);
    return true;
}

// The key of a message changes once it gains a server id, and anything stored under the earlier
// key is then no longer found. The "id:" prefix keeps core id 42 apart from a server id "42".
QString voiceToTextKey(const ChatMessage &message)
{
    const QString serverId = message.serverMsgId.value_or(QString()).trimmed();
    if (!serverId.isEmpty())
        return serverId;
    if (!message.clientMsgId.isEmpty())
        return message.clientMsgId;
    return QStringLiteral("id:") + QString::number(message.id);
}

bool chatMayVoiceToText(const ChatMessage &message)
{
    if (!message.isAudio() || message.recalled || message.status == QLatin1String("recalled"))
        return false;
    if (message.status == QLatin1String("pending") || message.status == QLatin1String("failed"))
        return false;
    return message.media && !message.media->url.trimmed().isEmpty();
}

NimVoiceToTextParams voiceToTextParams(const ChatMessage &message)
{
    NimVoiceToTextParams params;
    const QString url = message.media ? message.media->url.trimmed() : QString();
    params.voiceUrl = url;
    params.mimeType = voiceToTextMime(url);
    params.sampleRate = kOpsRulesSampleRate;
    // The stored duration is in seconds, so 12 becomes 12000; widening to qint64 before the
    // multiplication avoids an int overflow. A missing duration is sent as 0.
    params.duration = qint64(message.media ? message.media->dur.value_or(0) : 0) * 1000;
    return params;
}

QString voiceToTextMime(const QString &url)
{
    const QUrl parsed(url);
    // Taking just the path leaves out the query, and lower-casing lets "/v/a.MP3?x=1" give "mp3".
    // An invalid URL yields an empty path and so ends as "aac".
    const QString path = parsed.isValid() ? parsed.path().toLower() : QString();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name does no harm: "/a.b/c" gives "b/c", which matches none of the types
    // below.
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1);
    if (ext == QLatin1String("wav") || ext == QLatin1String("mp3") || ext == QLatin1String("amr"))
        return ext;
    return kOpsRulesAac;
}

NimVoiceToTextParams voiceToTextParamsFromPath(qint64 durationMs, const QString &path)
{
    NimVoiceToTextParams params;
    params.voicePath = path.trimmed();
    params.mimeType = kOpsRulesAac;
    params.sampleRate = kOpsRulesSampleRate;
    // Already in milliseconds, so there is no factor of 1000 as in voiceToTextParams.
    params.duration = durationMs;
    return params;
}

} // namespace orvane
