/*
 * Draws the one-line reply bar above the composer and its close cross. The bar keeps the full
 * label and shows a version cut to the current width, which is made again when the quote or the
 * size changes. Clicking the cross only emits closeRequested; whoever listens has to drop the
 * quote.
 */
#include "chat/widgets/chat_quote_bar.h"

#include "ui/theme/app_colors.h"
#include "chat/chat_quote.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>

namespace orvane {

// The palette is kept by reference, here and in the bar, so it must outlive both widgets.
ChatQuoteCloseButton::ChatQuoteCloseButton(const SkinPalette &colours, QWidget *parent)
    : QAbstractButton(parent), colours_(colours)
{
    setObjectName(QStringLiteral("chatQuoteClose"));
    setToolTip(QStringLiteral("取消引用"));
    setAccessibleName(QStringLiteral("取消引用"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ChatQuoteCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        painter.setPen(Qt::NoPen);
        // The hover disc is inset by 2 on each side: 20 across in the 24 by 24 button.
        painter.setBrush(colours_.softFill);
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    QPen pen(isDown() ? colours_.textPrimary : colours_.textSecondary, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The centre is taken in floating point: QRectF gives 12, 12, where the integer QRect would
    // give 11, 11. The arms then run evenly from 7.5 to 16.5.
    const QPointF centre = QRectF(rect()).center();
    const double arm = 4.5;
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

ChatQuoteBar::ChatQuoteBar(const SkinPalette &colours, QWidget *parent) : QWidget(parent), colours_(colours)
{
    setObjectName(QStringLiteral("chatQuoteBar"));
    setAutoFillBackground(true);
    QPalette barPalette = palette();
    barPalette.setColor(QPalette::Window, colours_.surface);
    setPalette(barPalette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 6, 4);
    row->setSpacing(6);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("chatQuoteBarText"));
    // Names and texts come from other people: never rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(false);
    text_->setMinimumWidth(1);
    // The label's own text width is ignored, so a long quote cannot widen the bar; the layout
    // decides the width and elide() fits the text to it.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette textPalette = text_->palette();
    textPalette.setColor(QPalette::WindowText, colours_.textSecondary);
    text_->setPalette(textPalette);
    row->addWidget(text_, 1);
    auto *close = new ChatQuoteCloseButton(colours_, this);
    row->addWidget(close, 0, Qt::AlignVCenter);
    connect(close, &QAbstractButton::clicked, this, &ChatQuoteBar::closeRequested);
}

void ChatQuoteBar::setQuote(const ChatQuote &quote)
{
    // One line: a quoted summary never carries line breaks, a sender name might.
    fullText_ = chatQuoteBarLabel(quote).simplified();
    // The accessible name and the tooltip carry the whole line, since the visible text may be cut.
    text_->setAccessibleName(fullText_);
    text_->setToolTip(fullText_);
    elide();
}

void ChatQuoteBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), colours_.divider);
}

void ChatQuoteBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

// Cuts from fullText_, not from the shown text, so widening the bar brings back words that were
// cut earlier.
void ChatQuoteBar::elide()
{
    const int room = std::max(0, text_->width());
    text_->setText(QFontMetrics(text_->font()).elidedText(fullText_, Qt::ElideRight, room));
}

} // namespace orvane

#include "moc_chat_quote_bar.cpp"
