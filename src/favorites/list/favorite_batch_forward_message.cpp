/*
 * Builds one summary line from the failure texts and the sent count, cleaning and merging the
 * reasons first.
 */
#include "favorites/list/favorite_batch_forward_message.h"

#include <QRegularExpression>

namespace orvane {
namespace {

constexpr int kBatchReasonLength = 40;
constexpr int kBatchReasonCount = 3;

QString batchReasonOf(const QString &failure)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString reason = failure.trimmed();
    reason.replace(blanks, QStringLiteral(" "));
    // A reason is cut by characters as people count them, so no surrogate pair is split.
    const QList<uint> points = reason.toUcs4();
    // Exactly 40 code points pass unchanged; 41 become the first 40 plus an ellipsis, so the
    // result can be 41 long.
    if (points.size() > kBatchReasonLength)
        reason = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), kBatchReasonLength) +
                 QStringLiteral("…");
    return reason;
}

} // namespace

QString favoriteBatchForwardMessage(const QStringList &failures, int sent)
{
    if (failures.isEmpty())
        return QStringLiteral("已转发 %1 条").arg(sent);
    QStringList reasons;
    for (const QString &failure : failures) {
        if (reasons.size() >= kBatchReasonCount)
            break;
        // Duplicates are compared after folding and cutting, so texts that differ only past the
        // cut merge. The failure count still includes each one: five failures with one shared
        // reason read as five, with one reason.
        const QString reason = batchReasonOf(failure);
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons.append(reason);
    }
    const QString reasonPart = reasons.isEmpty() ? QString() : QStringLiteral("：") + reasons.join(QStringLiteral("；"));
    if (sent < 1)
        return QStringLiteral("%1 条失败").arg(failures.size()) + reasonPart;
    return QStringLiteral("已转发 %1 条，%2 条失败").arg(sent).arg(failures.size()) + reasonPart;
}

} // namespace orvane
