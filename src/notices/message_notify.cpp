/*
 * Turns the arguments of a tapped message notification into a conversation target, and a target
 * into what the client needs to open it. Parsing runs from the argument map, through the optional
 * "extra" JSON, to a session id and kind; a failure at a required step yields no target. From a
 * target come a route, a seed row, or the arguments for a notification of the program's own. The
 * router holds one pending target between the tap and the moment it is taken.
 */
#include "notices/message_notify.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <cmath>

namespace orvane {

// For account "a", type 2 and session "99" this gives "a|2|99"; messageNotifyTargetOf reads the
// type back from the middle part.
QString MessageNotifyRoute::nimConversationId(const QString &accid) const
{
    return accid + QLatin1Char('|') + QString::number(nimType) + QLatin1Char('|') + sessionId;
}

// Accepts the kind as a name, a number or a number written as text, since the value may come from
// JSON or from a plain argument map. Names match case-sensitively.
std::optional<MessageNotifyKind> messageNotifyKindOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    qint64 code = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("p2p"))
            return MessageNotifyKind::p2p;
        if (text == QLatin1String("team"))
            return MessageNotifyKind::team;
        if (text == QLatin1String("superTeam"))
            return MessageNotifyKind::superTeam;
        // Text must be a whole number: "5" is a super team, while "5.0" does not convert and gives
        // no kind.
        bool ok = false;
        code = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        code = qint64(std::trunc(number));
    } else {
        // Integers of the various widths go through their text form. A bool becomes "true" or
        // "false", which is no number, so it is refused instead of being taken for 1 or 0.
        bool ok = false;
        code = value.toString().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // These tap codes (0, 1, 5) differ from the IM type numbers (1, 2, 3) in
    // routeForMessageNotify; mixing the two would open the wrong kind of conversation.
    switch (code) {
    case 0:
        return MessageNotifyKind::p2p;
    case 1:
        return MessageNotifyKind::team;
    case 5:
        return MessageNotifyKind::superTeam;
    default:
        return std::nullopt;
    }
}

std::optional<MessageNotifyTarget> messageNotifyTargetFromFields(const QVariant &sessionId, const QVariant &sessionType)
{
    // A numeric id is refused, not converted to text.
    if (sessionId.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString id = sessionId.toString().trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const std::optional<MessageNotifyKind> kind = messageNotifyKindOf(sessionType);
    if (!kind)
        return std::nullopt;
    return MessageNotifyTarget{id, *kind};
}

std::optional<MessageNotifyTarget> parseMessageNotifySessionExtra(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Expects an array such as [{"sessionId":"u1","sessionType":0}] and reads its first entry
    // only. Malformed JSON gives a null document, which fails the array test.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray() || document.array().isEmpty() || !document.array().first().isObject())
        return std::nullopt;
    const QVariantMap first = document.array().first().toObject().toVariantMap();
    return messageNotifyTargetFromFields(first.value(QStringLiteral("sessionId")),
                                         first.value(QStringLiteral("sessionType")));
}

std::optional<MessageNotifyTarget> messageNotifyTargetFromArgs(const QVariant &args)
{
    if (args.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = args.toMap();
    const QVariant extra = map.value(QStringLiteral("extra"));
    // A usable "extra" wins over the top-level fields; one that does not parse falls back to them
    // instead of losing the tap.
    if (extra.typeId() == QMetaType::QString && !extra.toString().trimmed().isEmpty()) {
        if (auto target = parseMessageNotifySessionExtra(extra.toString()))
            return target;
    }
    return messageNotifyTargetFromFields(map.value(QStringLiteral("sessionId")), map.value(QStringLiteral("sessionType")));
}

MessageNotifyRoute routeForMessageNotify(const MessageNotifyTarget &target)
{
    switch (target.kind) {
    case MessageNotifyKind::team:
        return {target.sessionId, QStringLiteral("team"), 2};
    case MessageNotifyKind::superTeam:
        return {target.sessionId, QStringLiteral("team"), 3};
    case MessageNotifyKind::p2p:
        break;
    }
    return {target.sessionId, QStringLiteral("p2p"), 1};
}

// `accid` supplies only the first part of the IM conversation id; the peer is filled from the
// target.
ConversationSummary conversationSeedForMessageNotify(const QString &accid, const MessageNotifyTarget &target)
{
    const MessageNotifyRoute route = routeForMessageNotify(target);
    ConversationSummary seed;
    seed.id = 0; // no server row yet: the chat opens on what the tap carried
    seed.peer.convType = route.convType;
    // A team's id goes into teamId and a person's into accid, the same fields that
    // messageNotifyTargetOf and resolveMessageNotifyConversation read.
    if (route.convType == QLatin1String("team")) {
        seed.peer.accid.clear();
        seed.peer.teamId = route.sessionId;
    } else {
        seed.peer.accid = route.sessionId;
    }
    seed.peer.banStatus = 0;
    seed.peer.frozen = false;
    seed.nimConversationId = route.nimConversationId(accid);
    return seed;
}

QVariantMap messageNotifyTap(const MessageNotifyTarget &target)
{
    // The reverse of the codes in messageNotifyKindOf, so these arguments parse back to the same
    // target.
    const int type = target.kind == MessageNotifyKind::p2p ? 0 : target.kind == MessageNotifyKind::team ? 1 : 5;
    return {{QStringLiteral("sessionId"), target.sessionId}, {QStringLiteral("sessionType"), type}};
}

std::optional<MessageNotifyTarget> messageNotifyTargetOf(const ConversationSummary &row)
{
    if (row.peer.isTeam()) {
        const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
        if (teamId.isEmpty())
            return std::nullopt;
        // The middle part of "a|3|99" is "3". Without an IM id the part is empty and the row
        // counts as an ordinary team.
        const bool super = row.nimConversationId.value_or(QString()).section(QLatin1Char('|'), 1, 1)
                           == QLatin1String("3");
        return MessageNotifyTarget{teamId, super ? MessageNotifyKind::superTeam : MessageNotifyKind::team};
    }
    const QString accid = row.peer.accid.trimmed();
    if (accid.isEmpty())
        return std::nullopt;
    return MessageNotifyTarget{accid, MessageNotifyKind::p2p};
}

void MessageNotifyRouter::note(const QVariant &args)
{
    std::optional<MessageNotifyTarget> target = messageNotifyTargetFromArgs(args);
    // Arguments that do not parse leave an earlier pending target in place and send no signal.
    if (!target)
        return;
    // Stored before the signal, so a directly connected slot can call take() at once.
    pending_ = std::move(target);
    Q_EMIT changed();
}

// Taking empties the slot, so one tap opens at most once; this sends no signal.
std::optional<MessageNotifyTarget> MessageNotifyRouter::take() { return std::exchange(pending_, std::nullopt); }

} // namespace orvane

#include "moc_message_notify.cpp"
