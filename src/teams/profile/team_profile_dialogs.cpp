/*
 * Builds the dialogs of the team profile page and turns what they close with into typed answers.
 * Each public function hands TwinShower::show a builder that makes the widgets when it is given
 * its route, and the buttons or rows of that sheet later pop the route with a value. A small
 * coroutine awaits that value as a QVariant and maps it to an edit, a text or a bool, an invalid
 * one meaning no answer. The functions save nothing themselves; the caller acts on the answer. A
 * null anchor gives the negative answer at once, without a dialog.
 */
#include "teams/profile/team_profile_dialogs.h"

#include "friends/friend_page_kit.h"
#include "sensitive/sensitive_runtime.h"
#include "teams/profile/team_profile_rules.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kTeamDialogRed = 0xFFFA5151;

// The label serves twice, as placeholder and as accessible name, because the field has no caption
// beside it and the placeholder vanishes once text is typed. The field has no parent until the
// caller adds it to a layout.
QLineEdit *teamDialogField(const OvixTheme &theme, const QString &label, const QString &key, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(key);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setMinimumHeight(40);
    field->setMinimumWidth(280);
    field->setFont(theme.font(OvixTextRole::bodyLarge));
    return field;
}

// The line starts hidden, so the layout gives it no room until showTeamDialogError fills and shows
// it.
QLabel *teamDialogError(const OvixTheme &theme, const QString &key)
{
    QLabel *error = friendLabel(theme, QString(), 13, QColor::fromRgba(kTeamDialogRed), key);
    error->setWordWrap(true);
    error->hide();
    return error;
}

// The label is used without a null test, so it must still exist. The save actions first test the
// input fields, which sit in the same content widget as the label.
void showTeamDialogError(QLabel *error, const QString &text)
{
    error->setText(text);
    error->setAccessibleName(text);
    error->show();
}

// The cancel and save buttons of a dialog; `save` decides whether the sheet closes.
QList<QWidget *> teamDialogActions(const OvixTheme &theme, TwinShowerRoute &route, const QString &saveKey,
                                   std::function<void(QPointer<TwinShowerRoute>)> save)
{
    // The actions run on later clicks, when the route may be gone, so they hold a guarded pointer
    // and not the reference.
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = friendTextButton(theme, QStringLiteral("取消"), saveKey + QStringLiteral("-cancel"),
                                    theme.colours().textSecondary);
    // Popping without a value leaves no valid result, which editClosed and textClosed read as
    // cancelled.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *submit = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::filled});
    submit->setKey(saveKey);
    submit->setAccessibleName(QStringLiteral("保存"));
    // The button does not pop the sheet itself: save gets the guarded pointer and may return
    // without popping, which keeps the dialog open.
    submit->setAction([sheet, save] { save(sheet); });
    return {cancel, submit};
}

// Expects exactly two texts, the name first. A sheet popped with {"A", ""} gives an edit with an
// empty announcement, while an invalid result or a list of another length gives none.
QCoro::Task<std::optional<TeamProfileEdit>> editClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    const QStringList texts = result.toStringList();
    if (!result.isValid() || texts.size() != 2)
        co_return std::nullopt;
    co_return TeamProfileEdit{texts[0], texts[1]};
}

// Only validity is tested, not emptiness, so an empty nickname comes back as an answer and not as
// none.
QCoro::Task<std::optional<QString>> textClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

// An invalid QVariant converts to false, so a sheet closed without an answer counts as a refusal.
QCoro::Task<bool> confirmClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    co_return result.toBool();
}

// The public functions are plain functions that return a task, so the early exit needs a finished
// one of the same type to return.
template<typename T>
QCoro::Task<std::optional<T>> teamDialogNone()
{
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<TeamProfileEdit>> showEditTeamDialog(QWidget *anchor, OvixTheme theme, TeamProfile team,
                                                               SensitiveRuntime *runtime)
{
    if (!anchor)
        return teamDialogNone<TeamProfileEdit>();
    // The builder owns copies of the theme and the team, but runtime is a bare pointer: a caller
    // that passes one must keep it alive until the dialog has closed. Null means the shared
    // instance, looked up at each save.
    TwinShower::Builder builder = [theme, team, runtime](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("编辑群资料");
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamEditDialog"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        QLineEdit *name = teamDialogField(theme, QStringLiteral("群名"), QStringLiteral("teamEditName"), team.name);
        QLineEdit *announcement = teamDialogField(theme, QStringLiteral("公告"), QStringLiteral("teamEditAnnouncement"),
                                                  team.announcement.value_or(QString()));
        QLabel *error = teamDialogError(theme, QStringLiteral("teamEditError"));
        column->addWidget(name);
        column->addWidget(announcement);
        column->addSpacing(4);
        column->addWidget(error);
        spec.content = content;
        const QPointer<QLineEdit> nameField(name);
        const QPointer<QLineEdit> announcementField(announcement);
        const QPointer<QLabel> errorLine(error);
        spec.actions = teamDialogActions(theme, route, QStringLiteral("teamEditSubmit"),
                                         [nameField, announcementField, errorLine, runtime](QPointer<TwinShowerRoute> sheet) {
            if (!sheet || !nameField || !announcementField)
                return;
            const std::optional<QString> refusal = teamEditRefusal(
                nameField->text(), announcementField->text(), runtime ? *runtime : SensitiveRuntime::instance());
            if (refusal) {
                showTeamDialogError(errorLine, *refusal);
                return;
            }
            // editClosed reads these by position, so the order must stay name, then announcement.
            // The texts go out untrimmed, though the check looked at trimmed ones.
            sheet->pop(QStringList{nameField->text(), announcementField->text()});
        });
        return spec;
    };
    return editClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

QCoro::Task<std::optional<QString>> showNickDialog(QWidget *anchor, OvixTheme theme, QString initial,
                                                   SensitiveRuntime *runtime)
{
    if (!anchor)
        return teamDialogNone<QString>();
    TwinShower::Builder builder = [theme, initial, runtime](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("群昵称");
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamNickDialog"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QLineEdit *field = teamDialogField(theme, QStringLiteral("只在本群显示"), QStringLiteral("teamNickInput"), initial);
        QLabel *error = teamDialogError(theme, QStringLiteral("teamNickError"));
        column->addWidget(field);
        column->addSpacing(16);
        column->addWidget(error);
        spec.content = content;
        const QPointer<QLineEdit> input(field);
        const QPointer<QLabel> errorLine(error);
        spec.actions = teamDialogActions(theme, route, QStringLiteral("teamNickSubmit"),
                                         [input, errorLine, runtime](QPointer<TwinShowerRoute> sheet) {
            if (!sheet || !input)
                return;
            const std::optional<QString> refusal =
                teamNickRefusal(input->text(), runtime ? *runtime : SensitiveRuntime::instance());
            if (refusal) {
                showTeamDialogError(errorLine, *refusal);
                return;
            }
            // A QString that is empty but not null, so that clearing is not read as cancelling.
            sheet->pop(QVariant(input->text().isNull() ? QStringLiteral("") : input->text()));
        });
        return spec;
    };
    return textClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

QCoro::Task<std::optional<QString>> pickTransferTarget(QWidget *anchor, OvixTheme theme,
                                                       QList<TeamMemberInfo> candidates)
{
    if (!anchor)
        return teamDialogNone<QString>();
    TwinShower::Builder builder = [theme, candidates](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("转让此群");
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamTransferSheet"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPointer<TwinShowerRoute> sheet(&route);
        for (const TeamMemberInfo &member : candidates) {
            const QString label = teamMemberLabel(member);
            auto *row = new FriendTapRow(theme, QStringLiteral("teamTransferPick-") + member.accid, 48);
            row->setAccessibleName(label);
            row->line()->setContentsMargins(8, 0, 8, 0);
            row->line()->addWidget(friendLabel(theme, label, 15, theme.colours().textPrimary));
            // Each row keeps its own copy of the id, since member is only a reference into the
            // list for the length of the loop.
            const QString accid = member.accid;
            row->setAction([sheet, accid] {
                if (sheet)
                    sheet->pop(accid);
            });
            column->addWidget(row);
        }
        spec.content = content;
        // No actions are set: tapping a row is the choice and closes the sheet.
        return spec;
    };
    return textClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

QCoro::Task<bool> confirmTeamAction(QWidget *anchor, OvixTheme theme, QString text, QString key)
{
    // The lambda coroutine captures nothing, so it does not depend on the temporary lambda staying
    // alive.
    if (!anchor)
        return []() -> QCoro::Task<bool> { co_return false; }();
    TwinShower::Builder builder = [theme, text, key](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        QLabel *body = friendLabel(theme, text, 15, theme.colours().textPrimary, QStringLiteral("teamConfirmText"));
        body->setWordWrap(true);
        body->setMinimumWidth(260);
        spec.content = body;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = friendTextButton(theme, QStringLiteral("取消"), key + QStringLiteral("-cancel"),
                                        theme.colours().textSecondary);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(false);
        });
        auto *confirm = friendTextButton(theme, QStringLiteral("确定"), key);
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(true);
        });
        spec.actions = {cancel, confirm};
        return spec;
    };
    return confirmClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
