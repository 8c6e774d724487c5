/*
 * Checks prefix, digits and range in turn, so "ov42" yields 42 while "ov", "ov-5" and "ov0" yield
 * none.
 */
#include "friends/user_id_from_accid.h"

namespace orvane {

std::optional<qint64> userIdFromAccid(const QString &accid)
{
    static const QString kPrefix = QStringLiteral("ov");
    if (!accid.startsWith(kPrefix))
        return std::nullopt;
    const QStringView digits = QStringView(accid).mid(kPrefix.size());
    if (digits.isEmpty())
        return std::nullopt;
    // ASCII digits only: QChar::isDigit also takes the digits of other scripts.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // ok turns false on overflow: 9223372036854775807 still passes, one more does not. Leading
    // zeros are accepted, so "ov007" gives 7.
    bool ok = false;
    const qint64 id = digits.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

} // namespace orvane
