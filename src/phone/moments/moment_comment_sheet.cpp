/*
 * Builds a one-field comment form, shows it through `TwinShower` and turns the route's pop value
 * into an optional comment. The builder lambda creates the widgets and gives the send button
 * guarded pointers to them. A tap starts the send coroutine, which checks the text, locks the form
 * and awaits `submit`; it then pops the route with the comment, or unlocks the form and shows the
 * formatted failure. The outer coroutine stays suspended in `show` meanwhile, so the popped
 * QVariant is what links the two.
 */
#include "phone/moments/moment_comment_sheet.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/kit/twin_shower_card.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>

namespace orvane {
namespace {

constexpr int kMomentCommentMax = 500;

// Sends once at a time; the sheet closes with the created comment.
QCoro::Task<void> momentSheetSend(QPointer<QPlainTextEdit> field, QPointer<OvixButton> send, QPointer<TwinShowerRoute> route,
                                  OvixTheme theme, std::function<QString(std::exception_ptr)> formatError,
                                  std::function<QCoro::Task<MomentCommentItem>(QString)> submit)
{
    // The button's busy flag is the guard against a second send: it is set before the await and
    // cleared only after a failure.
    if (!field || !send || send->busy())
        co_return;
    // Surrounding whitespace is neither counted nor sent. `size()` counts UTF-16 units, so an
    // emoji outside the basic plane uses two of the 500.
    const QString text = field->toPlainText().trimmed();
    if (text.isEmpty()) {
        showOvixToast(field, QStringLiteral("请输入评论内容"), theme);
        co_return;
    }
    if (text.size() > kMomentCommentMax) {
        showOvixToast(field, QStringLiteral("评论最多 500 字"), theme);
        co_return;
    }
    send->setBusy(true);
    field->setEnabled(false);
    // The outcome is carried out of the try block so that success and failure both pass the same
    // liveness check before a widget is touched.
    std::optional<MomentCommentItem> created;
    std::exception_ptr failure;
    try {
        created = co_await submit(text);
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may have been closed during the await. A comment created by then is dropped here,
    // and the caller gets what the closing gave.
    if (!route || !field || !send)
        co_return;
    if (created) {
        // The form stays busy and disabled on this path, so it cannot send again while the sheet
        // goes away.
        route->pop(QVariant::fromValue(*created));
        co_return;
    }
    send->setBusy(false);
    field->setEnabled(true);
    showOvixToast(field, formatError(failure), theme);
}

} // namespace

QCoro::Task<std::optional<MomentCommentItem>> showMomentCommentSheet(
    QWidget *anchor, OvixTheme theme, std::function<QString(std::exception_ptr)> formatError,
    std::function<QCoro::Task<MomentCommentItem>(QString text)> submit)
{
    TwinShower::Builder builder = [theme, formatError, submit](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.showClose = true;
        spec.contentPadding = QMargins(0, 0, 0, 0);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("momentCommentSheet"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *field = new QPlainTextEdit;
        field->setObjectName(QStringLiteral("momentCommentSheetField"));
        field->setPlaceholderText(QStringLiteral("写评论…"));
        field->setFont(theme.font(OvixTextRole::bodyMedium));
        const int line = field->fontMetrics().lineSpacing();
        // The field may grow from one line to four: with a line spacing of 20 px that is 36 to 96
        // px.
        field->setMinimumHeight(line + 16);
        field->setMaximumHeight(line * 4 + 16);
        // Keeps the text within 500 characters as it is typed or pasted.
        QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
            // `setPlainText` emits `textChanged` again. Pasting up to 503 characters cuts to 500,
            // and the nested call then finds 500 and does nothing. It also puts the cursor at the
            // start, hence the move to the end.
            const QString text = field->toPlainText();
            if (text.size() > kMomentCommentMax) {
                field->setPlainText(text.left(kMomentCommentMax));
                field->moveCursor(QTextCursor::End);
            }
        });
        layout->addWidget(field, 1, Qt::AlignBottom);
        auto *send = new OvixButton(theme, QStringLiteral("发送"));
        send->setObjectName(QStringLiteral("momentCommentSheetSend"));
        QPointer<TwinShowerRoute> sheet(&route);
        QPointer<QPlainTextEdit> fieldGuard(field);
        QPointer<OvixButton> sendGuard(send);
        // The captures are passed on by value, so the running coroutine holds its own copies and
        // does not depend on this action staying set.
        send->setAction([fieldGuard, sendGuard, sheet, theme, formatError, submit] {
            momentSheetSend(fieldGuard, sendGuard, sheet, theme, formatError, submit);
        });
        layout->addWidget(send, 0, Qt::AlignBottom);
        field->setFocus();
        spec.content = row;
        return spec;
    };
    const QVariant result = co_await TwinShower::show(anchor, theme, std::move(builder));
    // A result that is not a comment, such as the empty one of a dismissed sheet, becomes no
    // value.
    if (!result.canConvert<MomentCommentItem>() || !result.isValid())
        co_return std::nullopt;
    co_return result.value<MomentCommentItem>();
}

} // namespace orvane
