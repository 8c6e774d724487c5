#pragma once

#include "core/records/moment_records.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace orvane {

inline constexpr int kMomentGridGap = 4;
inline constexpr int kMomentSingleHeight = 200;
inline constexpr int kMomentAvatarSide = 40;

// Where the tiles of a moment's pictures go in a column `width` wide: at most nine; one picture
// as wide as the column and 200 high; else squares, two a row for exactly four, three otherwise.
struct MomentMediaGrid
{
    int perRow = 0;
    QList<QRect> tiles;
    int height = 0;
};
MomentMediaGrid momentMediaGrid(int count, int width);

// What a tile shows: the trimmed full address, or the trimmed thumbnail when thumbnails are on
// and it has one; a single picture always shows the full address.
QString momentTileSource(const MomentMediaItem &media, bool useThumbnails);

// The like line and the latest comments under a card.
struct MomentFeedSocial
{
    struct Line
    {
        QString name; // the author's trimmed nickname, "用户" when blank
        QString text;
    };
    std::optional<QString> likeLine;
    QList<Line> comments; // at most two
    // "查看全部 N 条评论" when fewer comments show than the moment has; "" otherwise.
    QString moreLabel;

    bool empty() const { return !likeLine && comments.isEmpty() && moreLabel.isEmpty(); }
};
MomentFeedSocial momentFeedSocial(const MomentItem &moment);

// The parts of a card a tap can hit.
struct MomentCardHit
{
    enum class Kind { none, card, like, comment, tile, allComments };
    Kind kind = Kind::none;
    int tile = -1;
};

// A card's geometry in its own coordinates, for one width and the fonts it is drawn with.
struct MomentCardLayout
{
    static constexpr int kPadding = 16;
    static constexpr int kGap = 8;
    static constexpr int kActionHeight = 32;

    int width = 0;
    int height = 0;
    QRect avatar, name, text, grid, time, lock, like, comment, social, more;
    QList<QRect> tiles;
    QList<QRect> commentLines;
    std::optional<QRect> likeLine;
    QString likeLabel, commentLabel;

    MomentCardHit hitAt(QPoint point) const;
};

struct MomentCardFonts
{
    QFont name, body, small;
};

MomentCardLayout momentCardLayout(const MomentItem &moment, int width, const MomentCardFonts &fonts, bool showSocial);

} // namespace orvane
