#include "im/read/nim_read_port_support.h"

#include "core/errors.h"
#include "imsdk/nim_codes.h"

#include <QRegularExpression>

namespace orvane {
namespace {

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
    if (code == nimcode::kForbidden)
        NimSyncStatus::instance().note403();
    throw StateError(QStringLiteral("NIM ") + step + QStringLiteral(" 失败 code=") + QString::number(code)
                     + QStringLiteral(" ") + details.value_or(QString()));
}

QString cloudTimeoutText()
{
    return QStringLiteral("NIM 云端超时 code=0 超过%1s").arg(kNimBoundedWait.count() / 1000);
}

QString localTimeoutText()
{
    return QStringLiteral("NIM 本地超时 code=0 超过%1s").arg(kNimBoundedWait.count() / 1000);
}

} // namespace nim_read

QString nimFailureDesc(const std::exception_ptr &failure)
{
    const QString text = failureText(failure);
    const QRegularExpressionMatch match = readPortCodeMatch(text);
    if (!match.hasMatch())
        return QStringLiteral("unknown");
    const QString rest = text.mid(match.capturedEnd(0)).trimmed();
    return rest.isEmpty() ? QStringLiteral("unknown") : rest;
}

bool nimConversationAlreadyGone(const std::exception_ptr &failure)
{
    const QRegularExpressionMatch match = readPortCodeMatch(failureText(failure));
    return match.hasMatch() && match.captured(1) == QString::number(nimcode::kConversationNotFound);
}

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

NimListReconcileMark &NimListReconcileMark::instance()
{
    static NimListReconcileMark mark;
    return mark;
}

void NimListReconcileMark::note(bool basis)
{
    basis_ = basis;
    ++count_;
}

} // namespace orvane
