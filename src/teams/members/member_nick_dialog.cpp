/*
 * Asks for a member's nickname in a dialog and turns the way it closes into an optional text. The
 * builder lays out the field, a hidden error line and two buttons; "保存" runs the sensitive-word
 * check and pops the route with the text, while "取消" pops it without one. memberNickClosed waits
 * for that result and maps a missing value to nullopt, so callers can tell cancelling from
 * clearing the name.
 */
#include "teams/members/member_nick_dialog.h"

#include "friends/friend_page_kit.h"
#include "sensitive/sensitive_runtime.h"
#include "teams/profile/team_profile_edits.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Takes the task by value, so it lives in this coroutine's frame for as long as the dialog is
// open.
QCoro::Task<std::optional<QString>> memberNickClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace

QCoro::Task<std::optional<QString>> showMemberNickDialog(QWidget *anchor, OvixTheme theme, QString initial,
                                                         SensitiveRuntime *runtime)
{
    // This function is not a coroutine itself, so it needs a small one, run on the spot, to hand
    // back a finished task with no answer.
    if (!anchor)
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    TwinShower::Builder builder = [theme, initial, runtime](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("群昵称");
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamAllNickDialog"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *field = new QLineEdit(initial);
        field->setObjectName(QStringLiteral("teamAllNickInput"));
        field->setPlaceholderText(QStringLiteral("只在本群显示"));
        field->setAccessibleName(QStringLiteral("只在本群显示"));
        field->setMinimumHeight(40);
        field->setMinimumWidth(280);
        field->setFont(theme.font(OvixTextRole::bodyLarge));
        column->addWidget(field);
        QLabel *error = friendLabel(theme, QString(), 13, QColor::fromRgba(kFriendErrorColour),
                                    QStringLiteral("teamAllNickError"));
        error->setWordWrap(true);
        error->hide();
        column->addWidget(error);
        spec.content = content;

        // The actions may fire after the dialog's widgets are destroyed, so they hold weak
        // pointers and test them first.
        QPointer<TwinShowerRoute> sheet(&route);
        const QPointer<QLineEdit> input(field);
        const QPointer<QLabel> errorLine(error);
        auto *cancel = friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("teamAllNickCancel"),
                                        theme.colours().textSecondary);
        // Popping without a value leaves the result invalid, which memberNickClosed reports as
        // nullopt.
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        auto *save = friendTextButton(theme, QStringLiteral("保存"), QStringLiteral("teamAllNickSubmit"));
        save->setAction([sheet, input, errorLine, runtime] {
            if (!sheet || !input)
                return;
            // The check sees the text as typed, untrimmed. Without a runtime from the caller the
            // process-wide one is used, looked up at the click and not when the dialog opens.
            const std::optional<QString> refusal =
                teamNickRefusal(input->text(), runtime ? *runtime : SensitiveRuntime::instance());
            if (refusal) {
                // Returning without a pop keeps the dialog and the typed text in place, so the
                // user can correct it. The notice is also set as the accessible name, for screen
                // readers.
                if (errorLine) {
                    errorLine->setText(*refusal);
                    errorLine->setAccessibleName(*refusal);
                    errorLine->show();
                }
                return;
            }
            // Empty but not null, so that clearing is not read as cancelling.
            sheet->pop(QVariant(input->text().isNull() ? QStringLiteral("") : input->text()));
        });
        spec.actions = {cancel, save};
        return spec;
    };
    // The dialog is requested at once, during this call; only the waiting is left to the returned
    // task.
    return memberNickClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
