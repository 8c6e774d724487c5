/*
 * Draws the bar of batch actions shown while messages are being picked. ChatSelectActions creates
 * one ChatBatchButton per kind and turns its click into triggered(kind), leaving the work to
 * whoever listens. render() is the one place that sets which buttons are enabled and whether
 * recall shows. The mappings from kind to icon, word and label are separate switches, so a new
 * kind needs an entry in each as well as in the constructor's list.
 */
#include "chat/select/chat_select_actions.h"

#include "chat/widgets/chat_action_icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvane {
namespace {

constexpr int kChatBatchMark = 22;

ChatActionIcon chatBatchIcon(ChatBatchKind kind)
{
    switch (kind) {
    case ChatBatchKind::forward:
        return ChatActionIcon::forward;
    case ChatBatchKind::copy:
        return ChatActionIcon::copy;
    case ChatBatchKind::favorite:
        return ChatActionIcon::star;
    case ChatBatchKind::remove:
        return ChatActionIcon::remove;
    case ChatBatchKind::recall:
        return ChatActionIcon::recall;
    }
    // Reached only for a value outside the cases above. With no default case, compilers can warn
    // when a new kind is left out.
    return ChatActionIcon::forward;
}

} // namespace

// These words end up in the buttons' object names, such as "chatBatch-delete" for remove, so
// changing one breaks lookups by name.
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
    // One pixel less than the bar, whose top row belongs to the divider.
    return {56, ChatSelectActions::kHeight - 1};
}

void ChatBatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SkinPalette &colours = theme_.colours();
    // Being disabled wins over the kind, so a disabled delete or recall shows the hint colour and
    // not the danger colour.
    const QColor colour = isEnabled() ? (kind_ == ChatBatchKind::remove || kind_ == ChatBatchKind::recall
                                             ? colours.danger
                                             : colours.textPrimary)
                                      : colours.textHint;
    // Painted before the icon and label so that the pressed fill lies beneath them.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.softFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
    }
    const QFontMetrics metrics(font());
    // Icon, a gap of 4 and one text line are centred as one block. With a height of 60 and a text
    // height of 16 the block is 42, so the icon starts at 9 and the label at 35.
    const double block = kChatBatchMark + 4 + metrics.height();
    const double top = (height() - block) / 2;
    const QRectF mark((width() - kChatBatchMark) / 2.0, top, kChatBatchMark, kChatBatchMark);
    paintChatActionIcon(painter, chatBatchIcon(kind_), mark, colour);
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
    // The top margin of 1 keeps the buttons off the divider that paintEvent draws.
    row->setContentsMargins(8, 1, 8, 0);
    row->setSpacing(0);
    for (ChatBatchKind kind : {ChatBatchKind::forward, ChatBatchKind::copy, ChatBatchKind::favorite,
                               ChatBatchKind::remove, ChatBatchKind::recall}) {
        auto *button = new ChatBatchButton(kind, theme_, this);
        row->addWidget(button, 1);
        buttons_.append(button);
        // The kind is captured by value, since the loop variable is gone by the time a click
        // arrives.
        connect(button, &QAbstractButton::clicked, this, [this, kind] { Q_EMIT triggered(kind); });
    }
    // The bar starts disabled and without recall until the first render() call from its user.
    render(false, false);
}

// Recall obeys both flags: `recall` shows it and `enabled` makes it clickable. The layout skips a
// hidden button, so with an inner width of 400 five buttons get 80 each and four get 100.
void ChatSelectActions::render(bool enabled, bool recall)
{
    for (ChatBatchButton *button : std::as_const(buttons_)) {
        button->setEnabled(enabled);
        if (button->kind() == ChatBatchKind::recall)
            button->setVisible(recall);
    }
}

// Finds a button even while it is hidden, as recall may be; null means that no button was made for
// the kind.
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
    // Drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), theme_.colours().divider);
}

} // namespace orvane

#include "moc_chat_select_actions.cpp"
