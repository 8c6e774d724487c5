#pragma once

#include "desktop/live/dsk_list_entry.h"

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace orvane {

inline constexpr int kDskRowHeight = 58;
inline constexpr QRgb kDskRowHighlight = 0xFF15AC70;
inline constexpr QRgb kDskRowHighlightBar = 0xFF5AAD80;
inline constexpr QRgb kDskRowPinned = 0xFFF2F2F2;
inline constexpr QRgb kDskUnreadRed = 0xFFFA5151;
inline constexpr QRgb kDskUnreadMuted = 0xFF2A2A2A;

// The unread pill's text: empty for no unread, the count up to 99, "99+" above.
QString dskUnreadText(int unread);

// Where a row's parts lie in a row of the given rectangle; the pill's width follows its text.
struct DskRowLayout
{
    QRectF avatar;
    QRectF bar; // the highlight's left bar
    QRectF title;
    QRectF pin; // empty on rows that are not pinned
    QRectF preview;
    QRectF time;
    QRectF pill; // empty without unread
    QRectF mutedMark; // empty on rows without a mute mark
};

DskRowLayout dskRowLayout(const QRectF &row, const DskListEntry &entry, bool muted, double pillTextWidth,
                          double titleTextWidth);

// The faces of a team row's composite avatar: its own (the first nine), else one face of the
// title's first character, "·" for an empty title.
QList<TeamAvatarFace> dskSessionGroupFaces(const DskListEntry &entry);

// Paints the conversation rows from the model's entries; one painter, no widget per row.
class DskRowDelegate final : public QStyledItemDelegate
{
public:
    struct Look
    {
        std::optional<QString> highlight;
        std::function<bool(const DskListEntry &)> muted; // the row's mute mark
    };

    explicit DskRowDelegate(QObject *parent = nullptr);
    void setLook(Look look) { look_ = std::move(look); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The fonts the rows are drawn with.
    static QFont titleFont();
    static QFont smallFont();
    static QFont pillFont();
    // The layout of the row at a rectangle, as painted.
    DskRowLayout layoutFor(const QRectF &row, const DskListEntry &entry) const;

private:
    Look look_;
};

} // namespace orvane
