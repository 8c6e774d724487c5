/*
 * Builds two sheets shown through TwinShower, the list of message actions and the recall
 * confirmation, and turns their answers into plain results. Each public coroutine wraps a spec
 * function in a builder, shows it and waits for a QVariant. The buttons inside answer by popping
 * the route with a value: a result word in the list, a bool in the confirmation. An invalid
 * variant means the sheet closed without an answer.
 */
#include "chat/widgets/chat_action_menu.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "chat/widgets/chat_action_icons.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

// Shared by the row's fixed size and its painting. The mark and the gap take 32 pixels before the
// label starts.
constexpr int kActionRowWidth = 260;
constexpr int kActionRowHeight = 44;
constexpr int kActionIconSide = 20;
constexpr int kActionIconGap = 12;

// One row of the sheet: its mark and label as one block, placed so that the marks of all rows
// stand in one column under each other; "取消" has no mark and is centred.
class ChatActionRow : public QAbstractButton
{
public:
    // The result word alone decides the look. A word without a mark is drawn centred like
    // "cancel", but only "cancel" gets the secondary text colour. The key becomes the object name.
    ChatActionRow(const OvixTheme &theme, const ChatMenuRow &row, int labelColumn, QWidget *parent = nullptr)
        : QAbstractButton(parent), colours_(theme.colours()), icon_(chatActionIconFor(row.result)),
          labelColumn_(labelColumn), cancel_(row.result == QLatin1String("cancel"))
    {
        setObjectName(row.key);
        setText(row.label);
        setAccessibleName(row.label);
        setFont(theme.font(OvixTextRole::labelLarge));
        // Makes Qt repaint the row when the pointer enters or leaves, which the hover shade in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kActionRowWidth, kActionRowHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The first match wins: pressed, then focused, then hovered. Focus shows only when the
        // window's focus was last moved by keyboard, so a mouse click leaves no focus shade
        // behind.
        OvixInteraction state = OvixInteraction::idle;
        if (isDown())
            state = OvixInteraction::pressed;
        else if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
            state = OvixInteraction::focused;
        else if (underMouse())
            state = OvixInteraction::hovered;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ovixStateLayer(colours_.textPrimary, state));
        painter.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 8, 8);

        const QColor ink = cancel_ ? colours_.textSecondary : colours_.textPrimary;
        painter.setFont(font());
        painter.setPen(ink);
        if (!icon_) {
            painter.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        // labelColumn_ is the widest label of the whole sheet, not this row's own, so each row
        // computes the same left edge. With a widest label of 56 the block is 88, the mark starts
        // at (260 - 88) / 2 = 86 and the label at 118.
        const double block = kActionIconSide + kActionIconGap + labelColumn_;
        // Blocks wider than 228 would come closer than 16 pixels to the edge; from there the mark
        // stays at 16.
        const double left = std::max(16.0, (width() - block) / 2);
        const QRectF mark(left, (height() - kActionIconSide) / 2.0, kActionIconSide, kActionIconSide);
        paintChatActionIcon(painter, *icon_, mark, ink);
        painter.setPen(ink);
        const QRectF label(mark.right() + kActionIconGap, 0, width() - mark.right() - kActionIconGap - 16, height());
        // With the mark at 16 the label has 260 - 36 - 12 - 16 = 196 pixels, and longer text ends
        // in an ellipsis.
        const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    // Held by reference, so the palette has to outlive the row.
    const SkinPalette &colours_;
    std::optional<ChatActionIcon> icon_;
    int labelColumn_;
    bool cancel_;
};

// Makes a row without a parent; the layout it is added to gives it one. A click pops the route
// with the row's result word.
ChatActionRow *chatActionRow(const OvixTheme &theme, const ChatMenuRow &row, int labelColumn, TwinShowerRoute &route)
{
    auto *button = new ChatActionRow(theme, row, labelColumn);
    // The QPointer turns a click into a no-op once the route is gone, where a captured reference
    // would dangle.
    QPointer<TwinShowerRoute> sheet(&route);
    const QString result = row.result;
    QObject::connect(button, &QAbstractButton::clicked, button, [sheet, result] {
        if (sheet)
            sheet->pop(QVariant(result));
    });
    return button;
}

TwinShowerSpec chatActionMenuSpec(const OvixTheme &theme, TwinShowerRoute &route, const QList<ChatMenuRow> &rows)
{
    TwinShowerSpec spec;
    // No padding from the sheet; the rows and the column's margins bring their own spacing.
    spec.contentPadding = QMargins();
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("chatActionMenu"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    // The widest label decides where the column of marks stands.
    const QFontMetrics metrics(theme.font(OvixTextRole::labelLarge));
    int labelColumn = 0;
    // "cancel" is left out because it has no mark and does not stand in the column. Labels of 28
    // and 56 pixels give a column of 56.
    for (const ChatMenuRow &row : rows)
        if (row.result != QLatin1String("cancel"))
            labelColumn = std::max(labelColumn, metrics.horizontalAdvance(row.label));
    for (const ChatMenuRow &row : rows) {
        // The rule goes right above the cancel row wherever the caller placed it; the rows are not
        // reordered here.
        if (row.result == QLatin1String("cancel")) {
            auto *rule = new QFrame(list);
            rule->setFrameShape(QFrame::HLine);
            rule->setFixedHeight(1);
            QPalette palette = rule->palette();
            // A plain QFrame line is drawn in the WindowText colour.
            palette.setColor(QPalette::WindowText, theme.colours().divider);
            rule->setPalette(palette);
            column->addWidget(rule);
        }
        // The rows have a fixed width, so they are centred when the sheet is wider.
        column->addWidget(chatActionRow(theme, row, labelColumn, route), 0, Qt::AlignHCenter);
    }
    spec.content = list;
    return spec;
}

TwinShowerSpec chatRecallConfirmSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &text)
{
    TwinShowerSpec spec;
    spec.title = QStringLiteral("撤回消息");
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("chatRecallConfirmText"));
    // Keeps markup characters in the text literal.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    spec.content = body;
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("chatAction-recall-others-cancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(false));
    });
    OvixButtonLook danger{OvixButtonVariant::text};
    danger.foreground = OvixColors::danger();
    auto *confirm = new OvixButton(theme, QStringLiteral("撤回"), danger);
    confirm->setKey(QStringLiteral("chatAction-recall-others-confirm"));
    confirm->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(true));
    });
    spec.actions = {cancel, confirm};
    return spec;
}

} // namespace

// The arguments are taken by value because the coroutine frame must still own them after the wait.
// Without an anchor or rows, no sheet opens and the result is none.
QCoro::Task<std::optional<QString>> showChatActionMenu(QWidget *anchor, OvixTheme theme, QList<ChatMenuRow> rows)
{
    if (!anchor || rows.isEmpty())
        co_return std::nullopt;
    // Captures copies, so the builder does not depend on this frame.
    TwinShower::Builder builder = [theme, rows](TwinShowerRoute &route) {
        return chatActionMenuSpec(theme, route, rows);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> confirmChatRecall(QWidget *anchor, OvixTheme theme, QString text)
{
    if (!anchor)
        co_return false;
    TwinShower::Builder builder = [theme, text](TwinShowerRoute &route) {
        return chatRecallConfirmSpec(theme, route, text);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    // Dismissing the sheet and pressing "取消" both come out as false.
    co_return answer.isValid() && answer.toBool();
}

} // namespace orvane
