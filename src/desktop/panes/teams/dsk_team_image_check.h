#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Pictures of a team (its icon, an owner-sent image): jpg, jpeg, png or webp of at most 5 MiB.
inline constexpr qint64 kDskTeamImageMaxBytes = 5 * 1024 * 1024;
inline const QString kDskTeamImageAccept = QStringLiteral("image/jpeg,image/png,image/webp,.jpg,.jpeg,.png,.webp");
inline const QString kDskTeamImageBadType = QStringLiteral("图片仅支持 jpg、png、webp");
inline const QString kDskTeamImageTooLarge = QStringLiteral("图片不能超过 5MB");
inline const QString kDskTeamImageEmpty = QStringLiteral("文件为空");

// The lower-cased text after the last "."; empty when there is no dot or it ends the name.
QString dskFileExt(const QString &fileName);

// What is wrong with a picked picture, checked in this order: its type, then its size above
// the limit, then no bytes at all; none when it may be uploaded.
std::optional<QString> dskTeamImageProblem(const QString &fileName, qint64 size);

} // namespace orvane
