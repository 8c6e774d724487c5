/*
 * Shortens text to a limit, counted either in UTF-16 code units or in whole code points.
 */
#include "core/base/text_cut.h"

#include <QList>

namespace orvane {

QString cutToCodeUnits(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // at(end) exists because the text is longer than the limit. With "a😀" (3 units) and limit 2
    // the cut falls inside the pair, so the result is "a".
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString clipToCodePoints(const QString &text, qsizetype limit)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit)
        return text;
    if (limit <= 0)
        return {};
    // The ellipsis takes one place of the limit: "abcd" with limit 3 gives "ab…", and limit 1
    // gives "…" alone.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), limit - 1)
        + QStringLiteral("…");
}

} // namespace orvane
