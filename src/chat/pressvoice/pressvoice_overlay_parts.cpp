/*
 * Paints the overlay's parts and supplies the blur and colour mixing they use. Pills and send arc
 * work alike: a setter stores the wanted highlight and starts an animation, the animation moves
 * progress_ between 0 and 1, and painting mixes the normal and highlight looks by it. The bubble
 * fades from its previous picture to the current one in the same manner. The setters ignore
 * repeated values, so the overlay can call them on every change of the controller without
 * restarting an animation.
 */
#include "chat/pressvoice/pressvoice_overlay_parts.h"

#include "chat/pressvoice/pressvoice_wave.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

namespace {

// One box pass over rows (horizontal) of premultiplied ARGB pixels.
void boxPass(std::vector<quint32> &pixels, int width, int height, int radius, bool horizontal)
{
    // A vertical pass takes the columns as its lines, so one loop serves both directions.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Results wait here because the sliding window still reads the unblurred pixels of the line.
    std::vector<quint32> line(static_cast<std::size_t>(length));
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto index = [&](int i) {
            // Positions past either end repeat the edge pixel, so the window holds span values
            // even on a line shorter than itself. length must be at least 1.
            const int c = std::clamp(i, 0, length - 1);
            return horizontal ? std::size_t(l) * width + c : std::size_t(c) * width + l;
        };
        int sums[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const quint32 p = pixels[index(i)];
            for (int k = 0; k < 4; ++k)
                sums[k] += int((p >> (8 * k)) & 0xFF);
        }
        for (int i = 0; i < length; ++i) {
            quint32 out = 0;
            // A sum of span bytes divided by span is at most 255, so no channel spills into the
            // next. All channels round down alike, so no colour exceeds its alpha and the pixel
            // stays validly premultiplied.
            for (int k = 0; k < 4; ++k)
                out |= quint32(sums[k] / span) << (8 * k);
            line[std::size_t(i)] = out;
            // The window slides by one: with radius 1 at i = 5 it covers 4..6, so 4 leaves and 7
            // enters. The cost per pixel is thus the same for every radius.
            const quint32 leaving = pixels[index(i - radius)];
            const quint32 entering = pixels[index(i + radius + 1)];
            for (int k = 0; k < 4; ++k)
                sums[k] += int((entering >> (8 * k)) & 0xFF) - int((leaving >> (8 * k)) & 0xFF);
        }
        for (int i = 0; i < length; ++i)
            pixels[index(i)] = line[std::size_t(i)];
    }
}

// The owner is both parent and connection context, so animation and callback end with the widget.
// Nothing runs until animateTo supplies the values.
QVariantAnimation *progressAnimation(QWidget *owner, int millis, std::function<void(double)> onValue)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(millis);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [onValue = std::move(onValue)](const QVariant &value) { onValue(value.toDouble()); });
    return animation;
}

// Callers can turn an animation round midway: a highlight dropped at progress 0.4 runs from 0.4 to
// 0, not from 1, and takes the full duration for it.
void animateTo(QVariantAnimation *animation, double from, double to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

} // namespace

// Blurs a half size copy and scales it back up, so the passes handle a quarter of the pixels with
// a smaller radius. A null image comes back as it is.
QImage pressvoiceBlur(const QImage &image, double sigma)
{
    if (image.isNull())
        return image;
    const QSize full = image.size();
    // A side of 1 would halve to 0 and give an empty image, hence the minimum. The conversion
    // comes first because boxPass expects four 8-bit premultiplied channels.
    QImage small = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(std::max(1, full.width() / 2), std::max(1, full.height() / 2), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    const int w = small.width();
    const int h = small.height();
    // Three box passes of this radius approach a Gaussian of sigma / 2 on the half size copy.
    const double s = sigma / 2;
    // Three boxes of width b have a variance of (b * b - 1) / 4; setting that to s * s gives b,
    // and the radius is (b - 1) / 2. Sigma 6 gives s = 3, then 2.54, rounded to 3. The minimum of
    // 1 means that even a tiny sigma blurs a little.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * s * s + 1) - 1) / 2)));
    std::vector<quint32> pixels(std::size_t(w) * h);
    // The buffer has no gaps between rows, as boxPass computes positions from the width alone.
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(small.constScanLine(y));
        std::copy(row, row + w, pixels.begin() + std::ptrdiff_t(y) * w);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(pixels, w, h, radius, true);
        boxPass(pixels, w, h, radius, false);
    }
    for (int y = 0; y < h; ++y)
        std::copy(pixels.begin() + std::ptrdiff_t(y) * w, pixels.begin() + std::ptrdiff_t(y + 1) * w,
                  reinterpret_cast<quint32 *>(small.scanLine(y)));
    // Scales to the stored size, not to twice the half, so an odd width such as 401 (halved to
    // 200) returns exactly.
    return small.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Mixes each channel, alpha included, in a straight line; t outside 0..1 gives a or b itself.
QColor pressvoiceMix(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

PressvoiceFrost::PressvoiceFrost(QImage blurred, QColor scrim, QWidget *parent)
    : QWidget(parent), blurred_(std::move(blurred)), scrim_(scrim)
{
    setObjectName(QStringLiteral("pressvoiceFrost"));
}

void PressvoiceFrost::setBlurred(QImage blurred)
{
    blurred_ = std::move(blurred);
    update();
}

void PressvoiceFrost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a picture only the scrim is painted. The picture is stretched to the widget, so its
    // pixel size need not match.
    if (!blurred_.isNull())
        painter.drawImage(rect(), blurred_);
    painter.fillRect(rect(), scrim_);
}

// An ignored mouse or wheel event would travel on to the parent widgets; accepting it keeps the
// chat window below from reacting.
void PressvoiceFrost::mousePressEvent(QMouseEvent *event) { event->accept(); }
void PressvoiceFrost::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void PressvoiceFrost::wheelEvent(QWheelEvent *event) { event->accept(); }

PressvoicePill::PressvoicePill(bool leftSide, PressvoicePartLook look, QWidget *parent)
    : QWidget(parent), leftSide_(leftSide), look_(look),
      animation_(progressAnimation(this, 140, [this](double value) {
          progress_ = value;
          update();
      }))
{
}

// Text and highlight are compared separately: a new text repaints at once, while only a changed
// highlight starts the animation.
void PressvoicePill::setState(const QString &text, bool highlighted)
{
    if (text != text_) {
        text_ = text;
        setAccessibleName(text);
        update();
    }
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    animateTo(animation_, progress_, highlighted ? 1.0 : 0.0);
}

// Answers the colour being headed for, even while the painted one is still on its way.
QColor PressvoicePill::fill() const { return highlighted_ ? look_.highlightFill : look_.normalFill; }

void PressvoicePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grows about the middle of its outer edge, which stays on the screen edge. The widget
    // leaves room for the growth above its face.
    const double scale = 1.0 + 0.04 * progress_;
    // A box of 189 has a face of 180; the growth of 7.2 fits into the 9 pixels left over.
    const double faceWidth = width() / 1.05; // the rest is room for the growth on the inner side
    const QRectF face(leftSide_ ? 0 : width() - faceWidth, height() - 64, faceWidth, 64);
    const QPointF anchor(leftSide_ ? face.left() : face.right(), face.bottom());
    // Moving the anchor to the origin, scaling and moving back leaves the anchor where it is,
    // while the rest of the face grows away from it.
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressvoiceMix(look_.normalFill, look_.highlightFill, progress_));
    painter.drawPath(pressvoicePillPath(face, leftSide_));
    QFont font = this->font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(pressvoiceMix(look_.normalText, look_.highlightText, progress_));
    const QRectF textBox = face.adjusted(16, 0, -16, 0);
    painter.drawText(textBox, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(text_, Qt::ElideRight, int(textBox.width())));
}

void PressvoicePill::mousePressEvent(QMouseEvent *event) { event->accept(); }

// A tap counts only if the left button is released inside the pill, so dragging off it gives the
// tap up. onTap_ comes last, with nothing of the pill used after it.
void PressvoicePill::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

PressvoiceSendArc::PressvoiceSendArc(const QString &label, PressvoicePartLook look, int bottomInset, QWidget *parent)
    : QWidget(parent), label_(label), look_(look), bottomInset_(bottomInset),
      animation_(progressAnimation(this, 140, [this](double value) {
          progress_ = value;
          update();
      }))
{
    setObjectName(QStringLiteral("pressvoiceKeySend"));
    setAccessibleName(label);
}

void PressvoiceSendArc::setHighlighted(bool highlighted)
{
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    animateTo(animation_, progress_, highlighted ? 1.0 : 0.0);
}

QColor PressvoiceSendArc::fill() const { return highlighted_ ? look_.highlightFill : look_.normalFill; }

void PressvoiceSendArc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressvoiceMix(look_.normalFill, look_.highlightFill, progress_));
    painter.drawPath(pressvoiceSendArcPath(QSizeF(size())));
    QFont font = this->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(pressvoiceMix(look_.normalText, look_.highlightText, progress_));
    // The label is centred between 46 pixels from the top and the inset: at height 132 without
    // inset, around 89.
    painter.drawText(QRectF(0, 46, width(), height() - 46 - bottomInset_), Qt::AlignCenter, label_);
}

PressvoiceBubble::PressvoiceBubble(const PressvoiceWave &wave, QColor danger, QColor accent, QString loadingText,
                                   QWidget *parent)
    : QWidget(parent), wave_(wave), danger_(danger), accent_(accent), loadingText_(std::move(loadingText)),
      fadeAnimation_(progressAnimation(this, 160, [this](double value) {
          fade_ = value;
          update();
      })),
      spinAnimation_(new QVariantAnimation(this))
{
    setObjectName(keyOf(picture_));
    // Replaces the easing from progressAnimation, so that the two pictures trade opacity at an
    // even rate.
    fadeAnimation_->setEasingCurve(QEasingCurve::Linear);
    spinAnimation_->setDuration(900);
    spinAnimation_->setStartValue(0.0);
    spinAnimation_->setEndValue(360.0);
    spinAnimation_->setLoopCount(-1);
    connect(spinAnimation_, &QVariantAnimation::valueChanged, this, [this] {
        if (picture_ == Picture::loading)
            update();
    });
}

QString PressvoiceBubble::keyOf(Picture picture)
{
    switch (picture) {
    case Picture::wave:
        return QStringLiteral("pressvoiceGraphicWave");
    case Picture::cancel:
        return QStringLiteral("pressvoiceGraphicCancel");
    case Picture::loading:
        return QStringLiteral("pressvoiceGraphicLoading");
    }
    return {};
}

// Only one earlier picture is kept: a change in the middle of a fade drops the older one and
// starts again with previous_ at full opacity.
void PressvoiceBubble::setPicture(Picture picture)
{
    if (picture == picture_)
        return;
    previous_ = picture_;
    picture_ = picture;
    setObjectName(keyOf(picture));
    if (picture == Picture::loading)
        spinAnimation_->start();
    else
        spinAnimation_->stop();
    // Set directly, so a paint does not depend on the animation having delivered its first value.
    fade_ = 0;
    animateTo(fadeAnimation_, 0.0, 1.0);
}

void PressvoiceBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip of kTail pixels below the body is left for the tail.
    const QRectF bubble(0, 0, width(), height() - kTail);
    // The opacities add up to 1; once the fade is over, the previous picture is no longer painted.
    if (fade_ < 1)
        paintPicture(painter, previous_, bubble, 1 - fade_);
    paintPicture(painter, picture_, bubble, fade_);
}

void PressvoiceBubble::paintPicture(QPainter &painter, Picture picture, const QRectF &bubble, double opacity)
{
    if (opacity <= 0)
        return;
    // Opacity, pen and font change below, and one paint can call this twice, so each call must
    // hand the painter back as it was.
    painter.save();
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    const QColor fill = picture == Picture::wave     ? QColor::fromRgba(0xFF95EC69)
                        : picture == Picture::cancel ? danger_
                                                     : QColor::fromRgba(0xFFEDEDED);
    painter.setBrush(fill);
    painter.drawPath(pressvoiceBubblePath(bubble));
    switch (picture) {
    case Picture::wave: {
        // 28 pixels stay free on each side: a bubble 200 wide gets a strip of 144. A bubble
        // narrower than 56 gets an empty strip, not a negative one.
        const QSizeF strip(std::max(0.0, bubble.width() - 56), 28);
        const QPointF origin(bubble.center().x() - strip.width() / 2, bubble.center().y() - strip.height() / 2);
        const PressvoiceWaveBars bars = pressvoiceWaveBars(wave_.samples(), strip);
        QPen pen(QColor::fromRgba(0xFF0B1B01), bars.strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The lines are relative to the strip's corner, hence the shift.
        for (const QLineF &line : bars.lines)
            painter.drawLine(line.translated(origin));
        break;
    }
    case Picture::cancel: {
        const QRectF square(bubble.center().x() - 18, bubble.center().y() - 18, 36, 36);
        QPen pen(Qt::white, pressvoiceCrossStroke(36));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        for (const QLineF &line : pressvoiceCrossLines(square))
            painter.drawLine(line);
        break;
    }
    case Picture::loading: {
        QFont font = this->font();
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        const double spinner = 16;
        const double gap = 8;
        // Ring, gap and text are centred as one group: a text of 70 makes 94, so the ring starts
        // 47 left of the centre.
        const double total = spinner + gap + metrics.horizontalAdvance(loadingText_);
        const double left = bubble.center().x() - total / 2;
        const QRectF ring(left, bubble.center().y() - spinner / 2, spinner, spinner);
        QPen pen(accent_, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc counts in sixteenths of a degree, anticlockwise: 90 degrees become 1440, and the
        // minus sign below makes the three-quarter ring turn clockwise.
        const int angle = int(spinAnimation_->currentValue().toDouble() * 16);
        painter.drawArc(ring.adjusted(1, 1, -1, -1), -angle, 270 * 16);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(0xFF191919));
        painter.drawText(QRectF(left + spinner + gap, bubble.top(), bubble.width(), bubble.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, loadingText_);
        break;
    }
    }
    painter.restore();
}

} // namespace orvane
