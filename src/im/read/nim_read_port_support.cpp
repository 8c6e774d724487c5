/*
 * Translates between the SDK's results and the read port's own terms: failed results become state
 * errors, error texts are read back into code and description, and SDK conversations become the
 * fields the mapping takes. The error text is the link between these parts: ensure writes "code="
 * and digits, and readPortCodeMatch finds them again, so the wording must change on both sides
 * together.
 */
#include "im/read/nim_read_port_support.h"

#include "core/transport/errors.h"
#include "imsdk/nim_codes.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Finds the first "code=" followed directly by digits; "code=-1" does not match.
QRegularExpressionMatch readPortCodeMatch(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("code=(\\d+)"));
    return code.match(text);
}

} // namespace

namespace nim_read {

void ensure(bool ok, const QString &step, int code, const std::optional<QString> &details)
{
    if (ok)
        return;
    // Noted before the throw, so it is recorded even when a caller swallows the error.
    if (code == nimcode::kForbidden)
        NimSyncStatus::instance().note403();
    // Step "历史" with code 500 and details "busy" gives "NIM 历史 失败 code=500 busy".
    throw StateError(QStringLiteral("NIM ") + step + QStringLiteral(" 失败 code=") + QString::number(code)
                     + QStringLiteral(" ") + details.value_or(QString()));
}

// The wait is divided by 1000 to show seconds. The "code=0" lets the text be parsed like other
// failures: for a 3 s wait nimFailureDesc answers "超过3s".
QString cloudTimeoutText()
{
    return QStringLiteral("NIM 云端超时 code=0 超过%1s").arg(kNimBoundedWait.count() / 1000);
}

QString localTimeoutText()
{
    return QStringLiteral("NIM 本地超时 code=0 超过%1s").arg(kNimBoundedWait.count() / 1000);
}

// Compares the whole text, so a timeout is recognised only if it was raised with exactly one of
// the two texts above.
bool isReadTimeout(const std::exception_ptr &failure)
{
    const QString text = failureText(failure);
    return text == localTimeoutText() || text == cloudTimeoutText();
}

} // namespace nim_read

// Answers what follows the code, so "code=500 busy" gives "busy". A text without a code, or with
// nothing after it, gives "unknown".
QString nimFailureDesc(const std::exception_ptr &failure)
{
    const QString text = failureText(failure);
    const QRegularExpressionMatch match = readPortCodeMatch(text);
    if (!match.hasMatch())
        return QStringLiteral("unknown");
    const QString rest = text.mid(match.capturedEnd(0)).trimmed();
    return rest.isEmpty() ? QStringLiteral("unknown") : rest;
}

// Only the code decides; the description is not looked at.
bool nimConversationAlreadyGone(const std::exception_ptr &failure)
{
    const QRegularExpressionMatch match = readPortCodeMatch(failureText(failure));
    return match.hasMatch() && match.captured(1) == QString::number(nimcode::kConversationNotFound);
}

// A missing type counts as text, as do the kinds without a name of their own. The switch has no
// default, which lets compilers warn about a new enumerator that is not handled.
std::optional<QString> nimMessageKindName(std::optional<NimMessageType> type)
{
    if (!type)
        return QStringLiteral("text");
    switch (*type) {
    case NimMessageType::Image: return QStringLiteral("image");
    case NimMessageType::Audio: return QStringLiteral("audio");
    case NimMessageType::Video: return QStringLiteral("video");
    case NimMessageType::Location: return QStringLiteral("location");
    case NimMessageType::File: return QStringLiteral("file");
    case NimMessageType::Notification: return QStringLiteral("notice");
    case NimMessageType::Tip: return QStringLiteral("tip");
    case NimMessageType::Text:
    case NimMessageType::Invalid:
    case NimMessageType::AvChat:
    case NimMessageType::Custom:
    case NimMessageType::Robot:
    case NimMessageType::Call:
    case NimMessageType::ChatroomNotification: return QStringLiteral("text");
    }
    return std::nullopt;
}

NimConversationFields nimConversationFieldsOf(const NimConversation &conversation, const QString &selfAccid)
{
    NimConversationFields fields;
    fields.conversationId = conversation.conversationId;
    fields.name = conversation.name;
    fields.avatar = conversation.avatar;
    fields.muted = conversation.mute;
    fields.stickTop = conversation.stickTop;
    fields.unread = conversation.unreadCount;
    fields.selfAccid = selfAccid;
    const std::optional<NimLastMessage> &last = conversation.lastMessage;
    fields.messagePresent = last.has_value();
    // Without a last message this becomes "text", so `messagePresent` is what tells the two cases
    // apart.
    fields.lastKind = nimMessageKindName(last ? std::optional<NimMessageType>(last->messageType) : std::nullopt)
                          .value_or(QString());
    if (last) {
        fields.lastText = last->text;
        if (!last->messageRefer.messageServerId.isEmpty())
            fields.lastServerMsgId = last->messageRefer.messageServerId;
        fields.recalled = last->lastMessageState == NimLastMessageState::Revoked;
    }
    // Times below 1 count as unset. A message time of 0 with a conversation created at 5000 gives
    // 5000; if both are 0, `lastTime` stays unset.
    if (last && last->messageRefer.createTime >= 1)
        fields.lastTime = last->messageRefer.createTime;
    else if (conversation.createTime >= 1)
        fields.lastTime = conversation.createTime;
    return fields;
}

NimListReconcileMark &NimListReconcileMark::instance()
{
    static NimListReconcileMark mark;
    return mark;
}

// The count rises with each call, so two notes with the same basis can still be told apart.
void NimListReconcileMark::note(bool basis)
{
    basis_ = basis;
    ++count_;
}

} // namespace orvane
