/*
 * Maps a favourite's type string to its Chinese label by exact, case-sensitive comparison, with
 * text as the fallback.
 */
#include "favorites/favorite_kind.h"

namespace orvane {

QString favoriteKindLabel(const QString &favType)
{
    if (favType == QStringLiteral("link"))
        return QStringLiteral("链接");
    if (favType == QStringLiteral("image"))
        return QStringLiteral("图片");
    if (favType == QStringLiteral("file"))
        return QStringLiteral("文件");
    return QStringLiteral("文本");
}

} // namespace orvane
