/*
 * Judges a picked picture by its name and byte count alone, without opening it;
 * dskTeamImageProblem stops at the first check that fails.
 */
#include "desktop/panes/teams/dsk_team_image_check.h"

#include <QLatin1String>

namespace orvane {

QString dskFileExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // "a.tar.GZ" gives "gz".
    return fileName.mid(dot + 1).toLower();
}

std::optional<QString> dskTeamImageProblem(const QString &fileName, qint64 size)
{
    const QString ext = dskFileExt(fileName);
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg") && ext != QLatin1String("png")
        && ext != QLatin1String("webp"))
        return kDskTeamImageBadType;
    // 5242880 bytes still pass; 5242881 do not.
    if (size > kDskTeamImageMaxBytes)
        return kDskTeamImageTooLarge;
    // A negative size counts as empty too.
    if (size < 1)
        return kDskTeamImageEmpty;
    return std::nullopt;
}

} // namespace orvane
