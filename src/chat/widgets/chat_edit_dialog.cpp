/*
 * Shows a dialog for editing a message's text and returns the new text. showChatEditDialog() hands
 * TwinShower a builder, chatEditSpec() puts a self-sizing field and two buttons into the sheet,
 * and the confirm button pops the route with the trimmed text. The field keeps itself within the
 * length limit and refits its height after each change of text or width.
 */
#include "chat/widgets/chat_edit_dialog.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

// Counted as QString does, in UTF-16 units, so a character outside the basic plane, such as many
// emoji, counts as two.
constexpr int kEditMaxChars = 5000;
constexpr int kEditMaxLines = 8;

// Grows with its text from one line to eight, then scrolls.
class ChatEditField : public QPlainTextEdit
{
public:
    explicit ChatEditField(const QString &body)
    {
        setObjectName(QStringLiteral("chatEditMessageField"));
        setAccessibleName(QStringLiteral("消息内容"));
        setPlaceholderText(QStringLiteral("消息内容"));
        // Cut here as well, since textChanged is not connected yet.
        setPlainText(body.left(kEditMaxChars));
        setMinimumWidth(320);
        moveCursor(QTextCursor::End);
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            // The limit holds for typed and pasted text alike.
            const QString text = toPlainText();
            if (text.size() > kEditMaxChars) {
                // Without the blocker setPlainText() would emit textChanged and run this handler
                // again from within itself. The refit below is called directly for that reason.
                QSignalBlocker quiet(this);
                setPlainText(text.left(kEditMaxChars));
                moveCursor(QTextCursor::End);
            }
            fitLines();
        });
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fitLines();
    }

    // For callers that change the font after construction, since the height depends on it.
    void fitToText() { fitLines(); }

private:
    void fitLines()
    {
        // For a plain text document the layout reports its height in lines, not pixels, and
        // wrapped lines count too.
        const int lines = int(document()->size().height());
        const int shown = std::clamp(lines, 1, kEditMaxLines);
        // Only past eight lines does the field scroll.
        setVerticalScrollBarPolicy(lines > kEditMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const QMargins margins = contentsMargins();
        // Three lines at a spacing of 20, with a document margin of 4 and no contents margins,
        // give 60 + 8 + 4 = 72.
        setFixedHeight(shown * QFontMetrics(font()).lineSpacing() + 2 * int(document()->documentMargin())
                       + margins.top() + margins.bottom() + 4);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // A new width can wrap the text differently and change the line count; the base class has
        // to lay it out first.
        fitLines();
    }
};

TwinShowerSpec chatEditSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &body)
{
    TwinShowerSpec spec;
    spec.title = QStringLiteral("编辑消息");
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("chatEditMessage"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new ChatEditField(body);
    field->setFont(theme.font(OvixTextRole::bodyMedium));
    // The constructor measured with the default font, so the height is taken again with the
    // theme's.
    field->fitToText();
    column->addWidget(field);
    spec.content = box;
    QPointer<TwinShowerRoute> sheet(&route);
    QPointer<ChatEditField> input(field);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("chatEditMessageCancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *confirm = new OvixButton(theme, QStringLiteral("确定"), OvixButtonLook{OvixButtonVariant::text});
    confirm->setKey(QStringLiteral("chatEditMessageConfirm"));
    confirm->setAction([sheet, input] {
        // An emptied field still pops a valid variant, so the caller gets an empty string and not
        // none.
        if (sheet && input)
            sheet->pop(QVariant(input->toPlainText().trimmed()));
    });
    spec.actions = {cancel, confirm};
    // Waits for the next turn of the event loop, because the field is not part of a shown sheet
    // yet. With the field as context, the timer is dropped if the field goes first.
    QTimer::singleShot(0, field, [input] {
        if (input)
            input->setFocus();
    });
    return spec;
}

} // namespace

// None when there is no anchor or no answer. Text confirmed without a change is returned like any
// other, so comparing it with the old body is up to the caller.
QCoro::Task<std::optional<QString>> showChatEditDialog(QWidget *anchor, OvixTheme theme, QString body)
{
    if (!anchor)
        co_return std::nullopt;
    TwinShower::Builder builder = [theme, body](TwinShowerRoute &route) { return chatEditSpec(theme, route, body); };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace orvane
