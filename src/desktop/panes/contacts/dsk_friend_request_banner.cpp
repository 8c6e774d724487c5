/*
 * Shows a friend request as a floating card in the bottom right corner of its parent. The
 * constructor places a text block, a view control and a close control by hand in a card of fixed
 * size. A click on the view control or on the card itself runs onView, and one on the close
 * control runs onClose. Nothing here hides the banner afterwards or follows the parent's size: the
 * callbacks and the owner see to that, the latter through placeInParent.
 */
#include "desktop/panes/contacts/dsk_friend_request_banner.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace orvane {
namespace {

// The first byte is alpha, so the card is slightly see-through. These values go through
// QColor::fromRgba because QColor's plain QRgb constructor ignores alpha.
constexpr QRgb kBannerCard = 0xF02B2B2B;
constexpr QRgb kBannerText = 0xFFFFFFFF;
constexpr QRgb kBannerAction = 0xFF7ED3A1;
constexpr QRgb kBannerClose = 0xFFB4B4B4;

QFont dskBannerFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The text in at most `lines` lines of the width, the last one cut with an ellipsis.
QStringList dskBannerLines(const QString &text, const QFont &font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int start = 0;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so textStart and textLength are read only
        // after it.
        line.setLineWidth(width);
        start = line.textStart();
        if (out.size() == lines - 1) {
            // The last allowed line takes all the remaining text, not just what the layout would
            // put there, so that the ellipsis shows when something is cut. A rest that fits stays
            // whole.
            const QString rest = text.mid(start);
            out.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(start, line.textLength()));
    }
    layout.endLayout();
    return out;
}

// The text block, kept a child of its own so that tests and readers find it by its key.
class DskBannerText final : public QWidget
{
public:
    explicit DskBannerText(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
    {
        setObjectName(QStringLiteral("dsk-friend-banner-text"));
        setAccessibleName(text);
        // Lets clicks on the text fall through to the banner, which opens the request.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFont font = dskBannerFont(14);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(kBannerText));
        const QStringList lines = dskBannerLines(text_, font, width(), 2);
        const QFontMetrics metrics(font);
        const int lineHeight = metrics.height() + 2;
        // Centres the block for one line or two: with a line height of 20 in a widget 50 high, two
        // lines start at 5 and one at 15.
        int y = (height() - lineHeight * int(lines.size())) / 2;
        for (const QString &line : lines) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    QString text_;
};

// "查看" or the close mark: a click runs the action.
class DskBannerControl final : public QWidget
{
public:
    DskBannerControl(const QString &key, const QString &label, bool closeMark, std::function<void()> action,
                     QWidget *parent)
        : QWidget(parent), label_(label), closeMark_(closeMark), action_(std::move(action))
    {
        setObjectName(key);
        setAccessibleName(label);
        // The close mark paints no words, so its label appears as a tooltip; the other control
        // draws the label itself.
        if (closeMark)
            setToolTip(label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (closeMark_) {
            // Leaves a 16 by 16 mark in the 28 by 28 control, while the whole control takes the
            // click.
            const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
            paintDskGlyph(painter, DskGlyph::kClose, box, QColor::fromRgba(kBannerClose));
            return;
        }
        painter.setFont(dskBannerFont(14, true));
        painter.setPen(QColor::fromRgba(kBannerAction));
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
            action_();
        // Ends the release here. If it went on to the parent, the banner's own handler would run
        // onView_ as well, and closing would also open the request.
        event->accept();
    }

private:
    QString label_;
    bool closeMark_;
    std::function<void()> action_;
};

} // namespace

// Keeps the same margin to the window's right and bottom edges, in the window's own coordinates.
QRect dskFriendRequestBannerRect(QSize window, int bannerHeight)
{
    const int m = DskFriendRequestBanner::kMargin;
    return {window.width() - m - DskFriendRequestBanner::kWidth, window.height() - m - bannerHeight,
            DskFriendRequestBanner::kWidth, bannerHeight};
}

DskFriendRequestBanner::DskFriendRequestBanner(DskFriendRequestBannerModel model, std::function<void()> onView,
                                               std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), model_(std::move(model)), onView_(std::move(onView))
{
    setObjectName(QStringLiteral("dsk-friend-banner"));
    setAccessibleName(text());
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    // Leaves the corners outside the rounded card unpainted and lets the card's alpha show what
    // lies behind.
    setAttribute(Qt::WA_TranslucentBackground);

    constexpr int pad = 16;
    constexpr int closeSide = 28;
    constexpr int viewWidth = 44;
    auto *close = new DskBannerControl(QStringLiteral("dsk-friend-banner-close"), QStringLiteral("关闭"), true,
                                       std::move(onClose), this);
    // The row is laid out from the right: close ends 8 before the edge, view sits 4 to its left,
    // and the text gets the rest, which comes to kWidth - 108.
    close->setGeometry(kWidth - 8 - closeSide, (kHeight - closeSide) / 2, closeSide, closeSide);
    // onView_ is copied, as the banner needs it for clicks on the card too; onClose was moved,
    // since only the close control uses it.
    auto *view = new DskBannerControl(QStringLiteral("dsk-friend-banner-view"), QStringLiteral("查看"), false,
                                      onView_, this);
    view->setGeometry(close->x() - 4 - viewWidth, (kHeight - 32) / 2, viewWidth, 32);
    auto *label = new DskBannerText(text(), this);
    label->setGeometry(pad, 8, view->x() - 8 - pad, kHeight - 16);
}

QString DskFriendRequestBanner::text() const
{
    return dskFriendRequestBannerText(model_);
}

void DskFriendRequestBanner::placeInParent()
{
    // Call this again after the parent changes size. Without a parent the banner keeps its
    // position and is only raised.
    if (QWidget *host = parentWidget())
        setGeometry(dskFriendRequestBannerRect(host->size(), kHeight));
    raise();
}

void DskFriendRequestBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(card, QColor::fromRgba(kBannerCard));
}

void DskFriendRequestBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Gets releases on the bare card and on the text; the two controls accept their own.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onView_)
        onView_();
}

} // namespace orvane
