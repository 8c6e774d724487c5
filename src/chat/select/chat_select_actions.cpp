#include "chat/select/chat_select_actions.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace orvane {
namespace {

constexpr int kChatBatchMark = 22;

// The marks are drawn in a 24-unit box, stroked with the label's colour.
void paintChatBatchMark(QPainter &painter, ChatBatchKind kind, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (kind) {
    case ChatBatchKind::forward:
        path.moveTo(14, 4);
        path.lineTo(21, 11);
        path.lineTo(14, 18);
        path.moveTo(21, 11);
        path.lineTo(10, 11);
        path.cubicTo(6, 11, 3, 14, 3, 20);
        break;
    case ChatBatchKind::copy:
        path.addRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        path.moveTo(5, 16);
        path.lineTo(4, 16);
        path.lineTo(4, 3);
        path.lineTo(15, 3);
        path.lineTo(15, 5);
        break;
    case ChatBatchKind::favorite: {
        // A five-pointed star.
        const QPointF centre(12, 12.5);
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 9.5 : 4.2;
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        path.closeSubpath();
        break;
    }
    case ChatBatchKind::remove:
        path.moveTo(3, 6);
        path.lineTo(21, 6);
        path.moveTo(9, 6);
        path.lineTo(9, 3);
        path.lineTo(15, 3);
        path.lineTo(15, 6);
        path.moveTo(5.5, 6);
        path.lineTo(6.5, 21);
        path.lineTo(17.5, 21);
        path.lineTo(18.5, 6);
        path.moveTo(10, 10);
        path.lineTo(10, 17);
        path.moveTo(14, 10);
        path.lineTo(14, 17);
        break;
    case ChatBatchKind::recall:
        path.moveTo(8, 4);
        path.lineTo(3, 9);
        path.lineTo(8, 14);
        path.moveTo(3, 9);
        path.lineTo(14, 9);
        path.cubicTo(18.5, 9, 21, 12, 21, 15);
        path.cubicTo(21, 18, 18.5, 21, 14, 21);
        path.lineTo(8, 21);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace

QString chatBatchWord(ChatBatchKind kind)
{
    switch (kind) {
    case ChatBatchKind::forward:
        return QStringLiteral("forward");
    case ChatBatchKind::copy:
        return QStringLiteral("copy");
    case ChatBatchKind::favorite:
        return QStringLiteral("favorite");
    case ChatBatchKind::remove:
        return QStringLiteral("delete");
    case ChatBatchKind::recall:
        return QStringLiteral("recall");
    }
    return {};
}

QString chatBatchLabel(ChatBatchKind kind)
{
    switch (kind) {
    case ChatBatchKind::forward:
        return QStringLiteral("转发");
    case ChatBatchKind::copy:
        return QStringLiteral("复制");
    case ChatBatchKind::favorite:
        return QStringLiteral("收藏");
    case ChatBatchKind::remove:
        return QStringLiteral("删除");
    case ChatBatchKind::recall:
        return QStringLiteral("撤回");
    }
    return {};
}

ChatBatchButton::ChatBatchButton(ChatBatchKind kind, const OvixTheme &theme, QWidget *parent)
    : QAbstractButton(parent), kind_(kind), theme_(theme)
{
    setObjectName(QStringLiteral("chatBatch-") + chatBatchWord(kind));
    setText(chatBatchLabel(kind));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFont(theme_.font(OvixTextRole::bodySmall));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize ChatBatchButton::sizeHint() const
{
    return {56, ChatSelectActions::kHeight - 1};
}

void ChatBatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SkinPalette &colours = theme_.colours();
    const QColor colour = isEnabled() ? (kind_ == ChatBatchKind::remove || kind_ == ChatBatchKind::recall
                                             ? colours.danger
                                             : colours.textPrimary)
                                      : colours.textHint;
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.softFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
    }
    const QFontMetrics metrics(font());
    const double block = kChatBatchMark + 4 + metrics.height();
    const double top = (height() - block) / 2;
    paintChatBatchMark(painter, kind_, QRectF((width() - kChatBatchMark) / 2.0, top, kChatBatchMark, kChatBatchMark),
                       colour);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(QRectF(0, top + kChatBatchMark + 4, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     text());
}

ChatSelectActions::ChatSelectActions(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("chatSelectActions"));
    setAccessibleName(QStringLiteral("批量操作"));
    setMinimumHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 8, 0);
    row->setSpacing(0);
    for (ChatBatchKind kind : {ChatBatchKind::forward, ChatBatchKind::copy, ChatBatchKind::favorite,
                               ChatBatchKind::remove, ChatBatchKind::recall}) {
        auto *button = new ChatBatchButton(kind, theme_, this);
        row->addWidget(button, 1);
        buttons_.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, kind] { Q_EMIT triggered(kind); });
    }
    render(false, false);
}

void ChatSelectActions::render(bool enabled, bool recall)
{
    for (ChatBatchButton *button : std::as_const(buttons_)) {
        button->setEnabled(enabled);
        if (button->kind() == ChatBatchKind::recall)
            button->setVisible(recall);
    }
}

ChatBatchButton *ChatSelectActions::button(ChatBatchKind kind) const
{
    for (ChatBatchButton *button : buttons_)
        if (button->kind() == kind)
            return button;
    return nullptr;
}

void ChatSelectActions::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme_.colours().barBg);
    painter.fillRect(QRect(0, 0, width(), 1), theme_.colours().divider);
}

} // namespace orvane
