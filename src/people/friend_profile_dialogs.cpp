/*
 * Shows the dialogs of a friend's profile: a choice of actions and two one-line text prompts. Each
 * prompt fills a ProfilePrompt and hands it to profilePrompt(), which opens a sheet and awaits its
 * closing. profilePromptSpec() builds the sheet's field, counter and buttons, and the text travels
 * back as the variant given to pop(). Limits are counted in code points.
 */
#include "people/friend_profile_dialogs.h"

#include "friends/friend_page_kit.h"
#include "friends/remark_length_counter.h"
#include "friends/tag_name_dialog_state.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// What one text prompt of the profile asks.
struct ProfilePrompt
{
    QString title;
    QString hint;
    // Also the stem of other keys: "-counter" and "-cancel" are added to it for the counter and
    // the cancel button.
    QString fieldKey;
    QString initial;
    // In code points. The default of 0 is no useful limit, so a new prompt has to set its own.
    int limit = 0;
    QString confirm;
    QString confirmKey;
    // The counter reads out how much is left (the remark's), else only counts.
    bool remarkCounter = false;
};

int profileCodePoints(const QString &text)
{
    // QString::size() counts UTF-16 units, so an emoji outside the basic plane would count as 2;
    // converted to UCS-4 it counts as 1. An emoji joined from several code points still counts
    // each of them.
    return int(text.toUcs4().size());
}

// The field and its counter; the counter follows every edit and typing stops at the limit.
class ProfilePromptBody final : public QWidget
{
public:
    // The prompt is copied into a member because the edit handler reads it long after the
    // constructor's argument may be gone.
    ProfilePromptBody(const OvixTheme &theme, const ProfilePrompt &prompt) : prompt_(prompt)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // textEdited is not emitted for text set by code, so the initial text has to be cut here;
        // a longer stored text opens already shortened.
        field_ = new QLineEdit(cutToCodePoints(prompt.initial, prompt.limit));
        field_->setObjectName(prompt.fieldKey);
        field_->setPlaceholderText(prompt.hint);
        field_->setAccessibleName(prompt.hint);
        field_->setMinimumHeight(40);
        field_->setMinimumWidth(280);
        field_->setFont(theme.font(OvixTextRole::bodyLarge));
        column->addWidget(field_);
        counter_ = friendLabel(theme, QString(), 12, theme.colours().textHint, prompt.fieldKey + QStringLiteral("-counter"));
        counter_->setAlignment(Qt::AlignRight);
        column->addWidget(counter_);
        // textEdited reports the user's edits and not setText(), so the correction below does not
        // call this handler again.
        connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
            const QString kept = cutToCodePoints(text, prompt_.limit);
            if (kept != text) {
                // setText() moves the cursor to the end, so its place is saved first and held
                // within the kept text. With 64 units kept, a cursor at 11 stays at 11 and one at
                // 70 goes to 64.
                const int at = qMin(field_->cursorPosition(), int(kept.size()));
                field_->setText(kept);
                field_->setCursorPosition(at);
            }
            renderCounter();
        });
        field_->setFocus(Qt::OtherFocusReason);
        renderCounter();
    }

    QLineEdit *field() const { return field_; }

private:
    void renderCounter()
    {
        // Reads the field, not the text the signal carried, so the count is right after a cut too.
        const RemarkLengthCounter counter =
            remarkLengthCounter(profileCodePoints(field_->text()), prompt_.limit, field_->hasFocus());
        counter_->setText(counter.text);
        // Both kinds of prompt show the same counter text; what differs is the name given to
        // assistive technology.
        counter_->setAccessibleName(prompt_.remarkCounter ? counter.accessibleLabel : counter.text);
    }

    ProfilePrompt prompt_;
    QLineEdit *field_;
    QLabel *counter_;
};

TwinShowerSpec profilePromptSpec(const OvixTheme &theme, TwinShowerRoute &route, const ProfilePrompt &prompt)
{
    TwinShowerSpec spec;
    spec.title = prompt.title;
    spec.showClose = true;
    auto *body = new ProfilePromptBody(theme, prompt);
    spec.content = body;
    // The handlers below hold guarded pointers, so a click or Return that comes after the sheet or
    // the field is destroyed does nothing.
    QPointer<TwinShowerRoute> sheet(&route);
    QPointer<QLineEdit> field(body->field());
    auto *cancel = friendTextButton(theme, QStringLiteral("取消"), prompt.fieldKey + QStringLiteral("-cancel"),
                                    theme.colours().textSecondary);
    // Pops without a value, where confirming passes the text.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *confirm = new OvixButton(theme, prompt.confirm, OvixButtonLook{OvixButtonVariant::filled});
    confirm->setKey(prompt.confirmKey);
    confirm->setAccessibleName(prompt.confirm);
    const auto close = [sheet, field] {
        // An empty text is an answer too: a valid variant even when blank.
        if (sheet && field)
            sheet->pop(QVariant(QString(field->text())));
    };
    confirm->setAction(close);
    // Return does the same as the confirm button. With the button as context object, the
    // connection ends when the button is destroyed.
    QObject::connect(body->field(), &QLineEdit::returnPressed, confirm, close);
    spec.actions = {cancel, confirm};
    return spec;
}

// Theme and prompt are taken by value, so the coroutine keeps its own copies while the sheet is
// open.
QCoro::Task<std::optional<QString>> profilePrompt(QWidget *anchor, OvixTheme theme, ProfilePrompt prompt)
{
    const QVariant closed = co_await TwinShower::show(
        anchor, theme, [theme, prompt](TwinShowerRoute &route) { return profilePromptSpec(theme, route, prompt); });
    // Tests validity, not emptiness: a confirmed empty field comes back as an empty text, which a
    // caller can tell from a dismissed sheet.
    if (!closed.isValid())
        co_return std::nullopt;
    co_return closed.toString();
}

} // namespace

QCoro::Task<std::optional<QString>> chooseProfileMoreAction(QWidget *anchor, OvixTheme theme)
{
    // fromRgba keeps the alpha of the packed colour, which the plain QColor constructor would
    // ignore.
    const QColor danger = QColor::fromRgba(kFriendErrorColour);
    return friendChoose(anchor, std::move(theme), QStringLiteral("更多"),
                        {{QStringLiteral("列入黑名单"), kProfileActionBlock, QStringLiteral("friendProfile-block"), danger,
                          QStringLiteral("⊘")},
                         {QStringLiteral("删除好友"), kProfileActionDelete, QStringLiteral("friendProfile-delete"), danger,
                          QStringLiteral("✕")}});
}

QCoro::Task<std::optional<QString>> askProfileRemark(QWidget *anchor, OvixTheme theme, QString current)
{
    ProfilePrompt prompt;
    prompt.title = QStringLiteral("备注名称");
    prompt.hint = QStringLiteral("备注名称");
    prompt.fieldKey = QStringLiteral("friendProfile-remark-input");
    prompt.initial = std::move(current);
    prompt.limit = 64;
    prompt.confirm = QStringLiteral("保存");
    prompt.confirmKey = QStringLiteral("friendProfile-remark-save");
    prompt.remarkCounter = true;
    // The remark is returned as typed, with any blanks around it; the request message below is
    // trimmed.
    return profilePrompt(anchor, std::move(theme), std::move(prompt));
}

QCoro::Task<std::optional<QString>> askProfileRequestMessage(QWidget *anchor, OvixTheme theme)
{
    // No initial text is set, so the field opens empty, and the counter keeps its plain form.
    ProfilePrompt prompt;
    prompt.title = QStringLiteral("加好友");
    prompt.hint = QStringLiteral("附言（可选）");
    prompt.fieldKey = QStringLiteral("friendProfile-add-message");
    prompt.limit = 150;
    prompt.confirm = QStringLiteral("发送申请");
    prompt.confirmKey = QStringLiteral("friendProfile-add-send");
    const std::optional<QString> text = co_await profilePrompt(anchor, std::move(theme), std::move(prompt));
    // Checked before trimming, so that a dismissed sheet stays apart from a blank message: "  hi "
    // gives "hi", and blanks alone give an empty text that is still an answer.
    if (!text)
        co_return std::nullopt;
    co_return text->trimmed();
}

} // namespace orvane
