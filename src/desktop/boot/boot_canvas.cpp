#include "desktop/boot/boot_canvas.h"

#include "ui/kit/brand_mark.h"
#include "desktop/boot/boot_trace.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {

namespace {
constexpr double kSloganLineHeight = 1.5;
}

DskBootCanvas::DskBootCanvas(BootTraceRing &ring, QWidget *parent) : QWidget(parent)
{
    if (ring.firstTime(QStringLiteral("canvas")))
        ring.trace(QStringLiteral("canvas"), QStringLiteral("ok"));
    setObjectName(QStringLiteral("dsk-boot-canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool DskBootCanvas::event(QEvent *event)
{
    // The mark and the slogan are made when the page is first polished (shown or grabbed): a
    // boot whose steps all answer at once replaces the canvas before its window ever shows.
    if (event->type() == QEvent::Polish && !mark_)
        buildContent();
    return QWidget::event(event);
}

void DskBootCanvas::buildContent()
{
    mark_ = new BrandMark(kMarkSize, Qt::white, this);
    mark_->setObjectName(QStringLiteral("dsk-boot-mark"));

    slogan_ = new QLabel(brandSlogan(), this);
    slogan_->setObjectName(QStringLiteral("dsk-boot-slogan"));
    slogan_->setTextFormat(Qt::PlainText);
    slogan_->setAlignment(Qt::AlignCenter);
    QFont font = slogan_->font();
    font.setPixelSize(kSloganSize);
    slogan_->setFont(font);
    QPalette palette = slogan_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    slogan_->setPalette(palette);
    // Line height 1.5: the label is one line of 1.5 times the font size, text centred in it.
    slogan_->setFixedHeight(int(std::ceil(kSloganSize * kSloganLineHeight)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    column->addSpacing(kSloganGap);
    column->addWidget(slogan_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void DskBootCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kSurface));
}

} // namespace orvane
