/*
 * Supplies the widgets and helpers the feedback pages are built from: labels, the top bar, the
 * picture box with its placeholder, the removable thumbnail, an icon and the background decode. A
 * picture box starts out with a placeholder and is repainted when setImage() hands it a result.
 * The thumbnail adds a remove button on top and leaves the actual removal to the callback it was
 * given.
 */
#include "phone/feedback/feedback_parts.h"

#include "media/pictures/scaled_image_decode.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/theme/app_colors.h"

#include <QCoro/QCoroFuture>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

constexpr double kFeedbackPictureRadius = 8;

// QAbstractButton draws nothing itself, so the dark disc and white cross are painted here. The
// disc is fainter when the button is disabled.
class FeedbackRemoveButton final : public QAbstractButton
{
public:
    explicit FeedbackRemoveButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isEnabled() ? 140 : 60));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        // Half the width of the cross: in the 22 pixel button the centre is (11, 11), so the
        // strokes run between 7 and 15.
        const double r = 4;
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(r, -r), c + QPointF(-r, r));
    }
};

} // namespace

// The format is fixed to plain text before the text is set, so text that looks like markup is
// shown literally. The colour goes into the palette's WindowText role, the same role
// FeedbackPage::render() changes to recolour the counter.
QLabel *feedbackLabel(const QString &key, const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The bytes are taken by value and captured by value, so the worker has its own hold on the data
// whatever the caller does meanwhile. A null result is what the page treats as a failed decode.
QCoro::Task<QImage> decodeFeedbackThumb(QByteArray bytes, int side)
{
    QFuture<QImage> decoding = QtConcurrent::run([bytes, side] {
        return media::decodeImageScaled(bytes, QSize(side, side), media::ScaledFit::Cover);
    });
    // Suspends instead of blocking, so the calling thread goes on handling events during the
    // decode.
    QImage image = co_await decoding;
    co_return image;
}

QIcon feedbackImageIcon()
{
    // Drawn in outline: buttons tint their icon, which would turn a filled glyph into a block.
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(6, 9, 36, 30), 5, 5);
    painter.drawEllipse(QPointF(17, 19), 3.5, 3.5);
    QPolygonF hill;
    hill << QPointF(8, 36) << QPointF(20, 26) << QPointF(27, 32) << QPointF(32, 27) << QPointF(41, 35);
    painter.drawPolyline(hill);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

FeedbackTopBar::FeedbackTopBar(const OvixTheme &theme, const QString &title, QWidget *parent)
    : OvixTopBar(theme, title, parent)
{
}

// A widget can be shown many times, and the test on back_ keeps the button from being added twice.
// If there was no page beneath at one showing, the next one checks again.
void FeedbackTopBar::showEvent(QShowEvent *event)
{
    OvixTopBar::showEvent(event);
    // Only once the page is on its stack is it known whether there is a page beneath.
    if (!back_ && appBarHasPageToReturnTo(this)) {
        back_ = new AppBarBackButton;
        setLeading(back_);
    }
}

FeedbackPicture::FeedbackPicture(const SkinPalette &palette, int side, QWidget *parent)
    : QWidget(parent), palette_(palette)
{
    setFixedSize(side, side);
}

// A null image means the placeholder; the failed flag then tells a picture that could not be
// loaded from one still awaited.
void FeedbackPicture::setImage(const QImage &image, bool failed)
{
    image_ = image;
    failed_ = failed;
    update();
}

void FeedbackPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, kFeedbackPictureRadius, kFeedbackPictureRadius);
    painter.setClipPath(clip);
    if (!image_.isNull()) {
        // Cropped to fill: the middle of the picture at the box's aspect.
        const QSizeF shown = QSizeF(box.size()).scaled(image_.size(), Qt::KeepAspectRatio);
        // The box's shape is fitted inside the image and centred. For an 80 by 80 box and a 400 by
        // 200 image the source is 200 by 200, starting at x = 100, y = 0, so 100 pixels are cut
        // from each side.
        const QRectF source((image_.width() - shown.width()) / 2, (image_.height() - shown.height()) / 2,
                            shown.width(), shown.height());
        painter.drawImage(box, image_, source);
        return;
    }
    painter.fillRect(box, palette_.neutralFill);
    // The picture glyph: a frame, a sun and a hill.
    const double s = qMin(box.width(), box.height()) * 0.4;
    // The glyph scales with the box: a side of 80 gives s = 32, so a frame 32 wide and 25.6 high.
    const QRectF glyph(box.center().x() - s / 2, box.center().y() - s / 2, s, s * 0.8);
    // The line colour is the one visible difference between a failed picture and one still
    // awaited.
    painter.setPen(QPen(failed_ ? palette_.textHint : palette_.textSecondary, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(glyph, 2, 2);
    painter.drawEllipse(QPointF(glyph.left() + s * 0.3, glyph.top() + s * 0.25), s * 0.08, s * 0.08);
    QPolygonF hill;
    hill << QPointF(glyph.left() + 1, glyph.bottom() - 1) << QPointF(glyph.left() + s * 0.4, glyph.top() + s * 0.4)
         << QPointF(glyph.left() + s * 0.65, glyph.top() + s * 0.6) << QPointF(glyph.right() - 1, glyph.bottom() - 1);
    painter.drawPolyline(hill);
}

// The callback is invoked without a test for empty, so callers must pass a real function. The
// index is fixed for the thumbnail's lifetime and ends up in the object names.
FeedbackThumb::FeedbackThumb(const SkinPalette &palette, int index, std::function<void()> remove, bool enabled,
                             QWidget *parent)
    : FeedbackPicture(palette, kSide, parent)
{
    setObjectName(QStringLiteral("feedbackThumb-%1").arg(index));
    remove_ = new FeedbackRemoveButton(this);
    remove_->setObjectName(QStringLiteral("feedbackRemove-%1").arg(index));
    remove_->setToolTip(QStringLiteral("删除"));
    remove_->setAccessibleName(QStringLiteral("删除"));
    remove_->setEnabled(enabled);
    // Places the button in the top right corner, 2 pixels in from both edges.
    remove_->move(kSide - remove_->width() - 2, 2);
    connect(remove_, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
}

} // namespace orvane
