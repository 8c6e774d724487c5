/*
 * Cuts the bare name and the extension out of a file name or path.
 */
#include "chat/sending/chat_lane_names.h"

#include <algorithm>

namespace orvane {

QString chatLaneFileNamePart(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

QString chatLaneExtensionOf(const QString &name)
{
    const QString part = chatLaneFileNamePart(name);
    const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
    // A dot at either end gives no extension: ".profile" and "notes." yield empty, "a.tar.GZ"
    // yields "gz".
    if (dot <= 0 || dot == part.size() - 1)
        return {};
    return part.mid(dot + 1).toLower();
}

} // namespace orvane
