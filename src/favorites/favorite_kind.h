#pragma once

#include <QString>

namespace orvane {

// The kind of a favourite as the list and the detail name it: "链接", "图片", "文件", else "文本".
QString favoriteKindLabel(const QString &favType);

} // namespace orvane
