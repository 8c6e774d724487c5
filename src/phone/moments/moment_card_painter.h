#pragma once

#include "phone/moments/moment_card_layout.h"

#include <QString>
#include <functional>

class QPainter;

namespace orvane {

class MomentTileCache;
class OvixTheme;

// Draws one card from its layout. Pictures come from the tile cache at the size they are drawn
// (asking for the ones not there yet); `absolute` turns server paths into addresses.
struct MomentCardPaint
{
    const OvixTheme *theme = nullptr;
    MomentTileCache *tiles = nullptr;
    std::function<QString(const QString &)> absolute;
    double dpr = 1;
    bool useThumbnails = true;
    bool showSocial = true;
    QString timeLabel;
};

void paintMomentCard(QPainter &painter, const MomentItem &moment, const MomentCardLayout &layout,
                     const MomentCardPaint &paint);

} // namespace orvane
