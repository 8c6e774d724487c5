/*
 * Escapes non-empty text into rich text without line wrapping; empty text passes through
 * unchanged.
 */
#include "desktop/controls/dsk_plain_tip.h"

#include <QTextDocument>

namespace orvane {

QString dskPlainTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

} // namespace orvane
