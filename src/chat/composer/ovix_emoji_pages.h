#pragma once

#include "core/records/profile_records.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace orvane {

// One page of the emoji panel: emoji, or (the custom page) the user's stickers.
struct OvixEmojiPage
{
    QString key;
    QString label;
    QStringList emoji;
    QList<StickerItem> stickers;

    bool operator==(const OvixEmojiPage &) const = default;
};

// "最近" (the recent list, or the common emoji while it is empty), the eight categories, and
// "自定义" only when there are stickers.
QList<OvixEmojiPage> ovixEmojiPages(const QStringList &recent, const QList<StickerItem> &stickers);

// Square cells at most 44 pixels wide, as many per row as fit the width, no spacing.
struct EmojiGridGeometry
{
    static constexpr double kMaxCell = 44;

    int columns = 1;
    double cell = kMaxCell;
    int count = 0;

    static EmojiGridGeometry of(int width, int count);
    int rows() const;
    int height() const;
    QRectF cellRect(int index) const;
    // The cell under the point; -1 outside every cell.
    int indexAt(QPointF point) const;
};

} // namespace orvane
