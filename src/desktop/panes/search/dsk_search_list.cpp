/*
 * Shows search hits as a scrolling column of rows under group headers, all built in the list's
 * constructor. Each row paints its face and text itself; its child widgets carry keys and geometry
 * but let the mouse through, so the row alone decides whether a click meant the avatar or the hit.
 * The hits must arrive grouped by bucket, because a header is placed wherever the bucket changes.
 */
#include "desktop/panes/search/dsk_search_list.h"

#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kSearchActive = 0xFF1F5E43;
constexpr QRgb kSearchSubtitle = 0xFF8D8D8D;
constexpr QRgb kSearchMark = 0xFF3DD68C;
constexpr double kHitAvatarLeft = 16;
constexpr double kHitAvatarGap = 10;

class DskSearchHitRow final : public QWidget
{
public:
    DskSearchHitRow(DskSearchHit hit, bool active, std::function<void()> onActivate,
                    std::function<void()> onAvatar, QWidget *parent)
        : QWidget(parent), hit_(std::move(hit)), active_(active), onActivate_(std::move(onActivate)),
          onAvatar_(std::move(onAvatar))
    {
        const QString bucket = dskSearchBucketName(hit_.bucket);
        setObjectName(QStringLiteral("dsk-hit-") + bucket + QLatin1Char('-') + hit_.id);
        setFixedHeight(DskSearchList::kRowHeight);
        dskRepaintOnPictures(this);
        setCursor(Qt::PointingHandCursor);
        // Keyed stand-ins for the painted parts, so they can be found like any control.
        avatar_ = new QWidget(this);
        avatar_->setObjectName(QStringLiteral("dsk-hit-avatar-") + bucket + QLatin1Char('-') + hit_.id);
        // The mouse passes through to the row, whose release handler tests this widget's geometry.
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A team's face is 36 wide and centred in the same 40 slot: it starts at 16 + (40 - 36) /
        // 2 = 18, a person's at 16. The text can then begin at the same place in both kinds of
        // row.
        const double side = hit_.isTeam ? 36 : 40;
        avatar_->setGeometry(QRectF(kHitAvatarLeft + (40 - side) / 2, (DskSearchList::kRowHeight - side) / 2, side, side).toRect());
        if (active_) {
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("dsk-hit-active"));
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->lower();
            box_ = box;
        }
    }


protected:
    // The box follows the row here because the layout sets the row's width only after
    // construction.
    void resizeEvent(QResizeEvent *) override
    {
        if (box_)
            box_->setGeometry(rect());
    }

    // Acting on release rather than press lets the user call a click off by dragging out of the
    // row. Both callbacks are called without a test, so they must be set.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        if (avatar_->geometry().contains(event->position().toPoint()))
            onAvatar_();
        else
            onActivate_();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (active_)
            painter.fillRect(rect(), QColor::fromRgba(kSearchActive));
        const QRectF face = avatar_->geometry();
        if (hit_.isTeam) {
            TeamAvatarFace one;
            one.text = hit_.title.isEmpty() ? QStringLiteral("·") : hit_.title.left(1);
            paintDskTeamFace(painter, face, {one});
        } else {
            // Only contact hits carry a person; chat and message hits pass no picture address.
            paintDskFace(painter, face, hit_.title, qHash(hit_.id),
                         hit_.person ? hit_.person->avatarUrl : std::optional<QString>());
        }
        // The text starts at 16 + 40 + 10 = 66 and keeps 16 free on the right: a row 300 wide
        // leaves 218. The lower bound of 0 keeps a very narrow row from giving a negative width.
        const double left = kHitAvatarLeft + 40 + kHitAvatarGap;
        const double width = std::max(0.0, double(this->width()) - left - 16);
        QFont title = font();
        title.setPixelSize(13);
        title.setWeight(QFont::DemiBold);
        QFont sub = font();
        sub.setPixelSize(12);
        const QFontMetricsF titleMetrics(title);
        const QFontMetricsF subMetrics(sub);
        // Title, a gap of 3 and subtitle are centred as one block. With line heights of 17 and 15
        // the block is 35, and in a row 60 high it would start at 12.5.
        const double block = titleMetrics.height() + 3 + subMetrics.height();
        const double top = (height() - block) / 2;
        painter.setFont(title);
        painter.setPen(QColor::fromRgba(0xFFEDEDED));
        painter.drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(hit_.title, Qt::ElideRight, width));
        painter.setFont(sub);
        const QRectF line(left, top + titleMetrics.height() + 3, width, subMetrics.height());
        if (hit_.slices.isEmpty()) {
            painter.setPen(QColor::fromRgba(kSearchSubtitle));
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             subMetrics.elidedText(hit_.subtitle, Qt::ElideRight, width));
        } else {
            paintSlices(painter, subMetrics, line);
        }
    }

private:
    // The subtitle piece by piece, the query's pieces in the mark colour; what does not fit
    // ends in an ellipsis.
    void paintSlices(QPainter &painter, const QFontMetricsF &metrics, const QRectF &line) const
    {
        // For a line from 66 to 284 and slices 100, 80 and 60 wide, the third starts at 246 with
        // 38 left, so it is shortened and the loop ends. Each slice is measured whole, and x moves
        // on only past those that fit.
        double x = line.left();
        for (const HighlightSlice &slice : hit_.slices) {
            const double room = line.right() - x;
            if (room <= 0)
                break;
            const double wide = metrics.horizontalAdvance(slice.text);
            const QString shown = wide <= room ? slice.text : metrics.elidedText(slice.text, Qt::ElideRight, room);
            // The brand green of the mark would vanish on the active row's green.
            const QRgb mark = active_ ? 0xFFFFFFFF : kSearchMark;
            painter.setPen(QColor::fromRgba(slice.highlighted ? mark : kSearchSubtitle));
            painter.drawText(QRectF(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            if (wide > room)
                break;
            x += wide;
        }
    }

    DskSearchHit hit_;
    bool active_;
    std::function<void()> onActivate_;
    std::function<void()> onAvatar_;
    QWidget *avatar_ = nullptr;
    QWidget *box_ = nullptr;
};

QWidget *dskSearchHeader(DskSearchBucket bucket, QWidget *parent)
{
    auto *header = new QLabel(dskSearchBucketHeader(bucket), parent);
    header->setObjectName(QStringLiteral("dsk-search-group-") + dskSearchBucketName(bucket));
    header->setFixedHeight(DskSearchList::kHeaderHeight);
    header->setContentsMargins(16, 0, 16, 0);
    // Without this the label would not paint the Window colour set below.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF161616));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFF8D8D8D));
    header->setPalette(palette);
    QFont font = header->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    header->setFont(font);
    return header;
}

} // namespace

// The active index counts hits, not headers; an index outside the list marks no row.
DskSearchList::DskSearchList(QList<DskSearchHit> hits, int activeIndex, std::function<void(int)> onActivate,
                             std::function<void(const DskSearchHit &)> onAvatar, bool cloudLine, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("dsk-search-list"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF1E1E1E));
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Hits in the order chat, chat, contact, team get headers before the first, third and fourth.
    // Ungrouped input would repeat headers.
    for (int i = 0; i < hits.size(); ++i) {
        const DskSearchHit &hit = hits.at(i);
        if (i == 0 || hits.at(i - 1).bucket != hit.bucket)
            column->addWidget(dskSearchHeader(hit.bucket, content));
        // Index, hit and callbacks are captured by value, because the constructor's parameters are
        // gone by the time a row is clicked.
        column->addWidget(new DskSearchHitRow(
            hit, i == activeIndex, [onActivate, i] { onActivate(i); }, [onAvatar, hit] { onAvatar(hit); }, content));
    }
    // The notice belongs to the message group. If the last hit is a message, the header is already
    // there; otherwise, or with no hits, it is added here. Looking at the last hit is enough only
    // because messages form the final group.
    if (cloudLine) {
        if (hits.isEmpty() || hits.constLast().bucket != DskSearchBucket::message)
            column->addWidget(dskSearchHeader(DskSearchBucket::message, content));
        auto *line = new QLabel(kCloudUnavailableText, content);
        line->setObjectName(QStringLiteral("dsk-search-cloud-line"));
        line->setContentsMargins(16, 8, 16, 8);
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::WindowText, QColor::fromRgba(kSearchSubtitle));
        line->setPalette(linePalette);
        QFont font = line->font();
        font.setPixelSize(12);
        line->setFont(font);
        column->addWidget(line);
    }
    // Keeps a short result list at the top instead of spreading it over the viewport.
    column->addStretch();
    // The content has no parent until now; the scroll area takes ownership of it. Its layout has
    // to be in place before this call.
    setWidget(content);
}

} // namespace orvane
