/*
 * Shows a sheet that asks for a tag name and gives back the saved tag, or nothing if it closes
 * without one. The entry function hands a builder to the sheet, which creates the state, the
 * content widget and the two buttons. Save and the Enter key share one coroutine: it awaits the
 * state's save and closes the sheet with the tag on success. Guarded pointers link these parts,
 * because the sheet can close while a save is running.
 */
#include "friends/tag_name_dialog.h"

#include "core/transport/errors.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The sheet's content: the field, its counter and the error, rendering the state.
class TagNameDialog final : public QWidget
{
public:
    TagNameDialog(const OvixTheme &theme, TagNameDialogState *state) : state_(state)
    {
        setObjectName(QStringLiteral("tagName-dialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        field_ = new QLineEdit(state->text());
        field_->setObjectName(QStringLiteral("tagName-input"));
        field_->setPlaceholderText(QStringLiteral("请输入分组标签名称"));
        field_->setAccessibleName(QStringLiteral("请输入分组标签名称"));
        field_->setMinimumHeight(40);
        field_->setMinimumWidth(280);
        field_->setFont(theme.font(OvixTextRole::bodyLarge));
        column->addWidget(field_);
        counter_ = friendLabel(theme, state->counter(), 12, theme.colours().textHint, QStringLiteral("tagName-counter"));
        counter_->setAlignment(Qt::AlignRight);
        column->addSpacing(4);
        column->addWidget(counter_);
        gap_ = new QWidget;
        gap_->setFixedHeight(8);
        column->addWidget(gap_);
        error_ = friendLabel(theme, QString(), 13, QColor::fromRgba(kFriendErrorColour), QStringLiteral("tagName-error"));
        error_->setWordWrap(true);
        // The sheet is sized when it opens: the error's two lines are kept free from the start,
        // so that an error never pushes the field out of view.
        error_->setMinimumHeight(2 * error_->fontMetrics().height());
        error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(error_);
        // This signal comes from the user's edits only, so the setText call below does not run the
        // handler again.
        connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (!state_)
                return;
            state_->setText(text);
            // Typing stops at the limit: the field shows what the state kept.
            if (field_->text() != state_->text()) {
                // Setting the text moves the cursor to the end, so its place is put back, capped
                // at the kept length. With the cursor at 12 and 10 characters kept, it lands at
                // 10.
                const int at = qMin(field_->cursorPosition(), int(state_->text().size()));
                field_->setText(state_->text());
                field_->setCursorPosition(at);
            }
            render();
        });
        connect(state, &TagNameDialogState::changed, this, [this] { render(); });
        field_->setFocus(Qt::OtherFocusReason);
        // The buttons do not exist yet at this point, which is why render tests both pointers.
        render();
    }

    void setActions(OvixButton *cancel, OvixButton *save)
    {
        cancel_ = cancel;
        save_ = save;
        // Rendered again so that the new buttons take on the busy state right away.
        render();
    }
    QLineEdit *field() const { return field_; }

private:
    // Copies the state into the widgets and can run at any time. While a save is busy, the field
    // and both buttons are disabled, which also keeps Enter from starting another save.
    void render()
    {
        if (!state_)
            return;
        const bool busy = state_->busy();
        field_->setEnabled(!busy);
        counter_->setText(state_->counter());
        // No error becomes an empty text, which clears the message of an earlier attempt.
        const QString error = state_->error().value_or(QString());
        error_->setText(error);
        error_->setAccessibleName(error);
        if (cancel_)
            cancel_->setEnabled(!busy);
        if (save_)
            save_->setEnabled(!busy);
    }

    QPointer<TagNameDialogState> state_;
    QLineEdit *field_;
    QLabel *counter_;
    QWidget *gap_;
    QLabel *error_;
    QPointer<OvixButton> cancel_;
    QPointer<OvixButton> save_;
};

// The guarded pointers are taken by value, so the coroutine has its own copies across the await.
// Without a tag the sheet stays open, and the user can correct the name and try again.
QCoro::Task<void> tagNameSave(QPointer<TwinShowerRoute> sheet, QPointer<TagNameDialogState> state)
{
    if (!state)
        co_return;
    const std::optional<ContactTag> tag = co_await state->save();
    // A tag that arrives after the sheet closed is dropped.
    if (tag && sheet)
        sheet->pop(QVariant::fromValue(*tag));
}

TwinShowerSpec tagNameSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &title,
                           const QString &actionLabel, const ContactTagSubmit &submit, const QString &initial)
{
    TwinShowerSpec spec;
    spec.title = title;
    spec.showClose = true;
    // The state goes with the sheet.
    auto *state = new TagNameDialogState(submit, initial, &route);
    // The content is built on the state before the buttons exist; they are handed over through
    // setActions further down.
    auto *dialog = new TagNameDialog(theme, state);
    spec.content = dialog;
    QPointer<TwinShowerRoute> sheet(&route);
    QPointer<TagNameDialogState> held(state);
    auto *cancel = friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("tagName-cancel"),
                                    theme.colours().textSecondary);
    // Closes the sheet without a tag, and does nothing if the sheet has already gone.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *save = new OvixButton(theme, actionLabel, OvixButtonLook{OvixButtonVariant::filled});
    save->setKey(QStringLiteral("tagName-save"));
    save->setAccessibleName(actionLabel);
    save->setAction([sheet, held] { tagNameSave(sheet, held); });
    // The save button is the context object, so the connection ends with the button as well as
    // with the field.
    QObject::connect(dialog->field(), &QLineEdit::returnPressed, save, [sheet, held] { tagNameSave(sheet, held); });
    dialog->setActions(cancel, save);
    spec.actions = {cancel, save};
    return spec;
}

// Waits for the sheet to close and reads the tag out of its result. The task is taken by value, so
// it lives in this coroutine's frame for as long as the sheet is open.
QCoro::Task<std::optional<ContactTag>> tagNameClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    // Any result that holds no tag counts as closed without saving.
    if (!result.isValid() || !result.canConvert<ContactTag>())
        co_return std::nullopt;
    co_return result.value<ContactTag>();
}

QCoro::Task<std::optional<ContactTag>> tagNameNone()
{
    co_return std::nullopt;
}

} // namespace

QCoro::Task<ContactTag> contactTagPageGone()
{
    // The co_return below is never reached, but it makes this function a coroutine. The error is
    // therefore kept in the task and thrown where the task is awaited, not at the call.
    throw StateError(QStringLiteral("分组标签页已关闭"));
    co_return ContactTag{};
}

QCoro::Task<std::optional<ContactTag>> showContactTagNameDialog(QWidget *anchor, OvixTheme theme, QString title,
                                                                QString actionLabel, ContactTagSubmit submit,
                                                                QString initial)
{
    // With no widget to open over, the caller gets a finished task with no tag, the same answer as
    // for a cancelled sheet.
    if (!anchor)
        return tagNameNone();
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    TwinShower::Builder builder = [theme, title, actionLabel, submit, initial](TwinShowerRoute &route) {
        return tagNameSpec(theme, route, title, actionLabel, submit, initial);
    };
    return tagNameClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
