/*
 * Parses a whole number in steps: blanks off, then the sign, then a 0x prefix, then a check of
 * every remaining character before Qt converts them. The sign comes before the prefix, so "-0x1F"
 * gives -31.
 */
#include "core/base/whole_number.h"

namespace orvane {

std::optional<qint64> parseWholeNumber(const QString &input)
{
    QString text = input.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong() would itself take a further sign or blanks; this check turns down "--5" and "-
    // 5".
    for (QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = base == 16
            && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // The value was parsed without its sign and is never negative here, so negating it cannot
    // overflow.
    return negative ? -value : value;
}

} // namespace orvane
