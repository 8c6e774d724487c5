#pragma once

#include <QString>

namespace orvane {

// How the photo grid is opened: one photo, or up to `maximum` in pick order, confirmed by the
// floating button labelled `label`.
struct PhotoGridOptions
{
    bool multiple = false;
    int maximum = 9;
    QString label = QStringLiteral("发送");
    bool operator==(const PhotoGridOptions &) const = default;
};

} // namespace orvane
