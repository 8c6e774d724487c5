/*
 * Builds the console's modal sheets and gives each one's outcome back as an awaited value. The
 * choice and the confirmation go through shared helpers; the other three pass TwinShower a builder
 * that lays out the content and returns the spec with its buttons. Those sheets pop a text, or
 * nothing on cancel, and textOfSheet turns that into an optional string. The two larger ones keep
 * their state in a form object owned by the content: controls write into the form, and its changed
 * signal runs a render that writes the state back to the controls.
 */
#include "teams/console/team_console_dialogs.h"

#include "friends/friend_page_kit.h"
#include "teams/console/team_console_rules.h"
#include "teams/console/team_quota_status.h"
#include "ui/kit/badge.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kConsoleDialogRed = 0xFFFA5151;

QColor consoleRed()
{
    // fromRgba keeps the alpha byte, here FF for opaque; the QColor constructor that takes a QRgb
    // would ignore it.
    return QColor::fromRgba(kConsoleDialogRed);
}

// Pops without a value, so the dialog that awaits the sheet ends with none.
OvixButton *sheetCancel(const OvixTheme &theme, TwinShowerRoute &route, const QString &key)
{
    // The button's action runs later, so it holds a QPointer and does nothing once the route is
    // gone.
    QPointer<TwinShowerRoute> sheet(&route);
    OvixButton *cancel = friendTextButton(theme, QStringLiteral("取消"), key, theme.colours().textSecondary);
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    return cancel;
}

// Starts hidden and empty; showSheetError fills and shows it when there is something to say.
QLabel *sheetError(const OvixTheme &theme, const QString &key)
{
    QLabel *error = friendLabel(theme, QString(), 13, consoleRed(), key);
    error->setWordWrap(true);
    error->hide();
    return error;
}

// Text, accessible name and visibility change together, so a screen reader gets the same message
// as the eye. Without a text the label is hidden and takes no room in the column.
void showSheetError(QLabel *error, const std::optional<QString> &text)
{
    error->setText(text.value_or(QString()));
    error->setAccessibleName(text.value_or(QString()));
    error->setVisible(text.has_value());
}

// An invalid QVariant means the sheet closed without a value and becomes none; an empty string is
// a valid value and would come back as an empty text. The task is taken by value so that the
// coroutine frame owns it while it waits.
QCoro::Task<std::optional<QString>> textOfSheet(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace

// friendChoose answers with a string, so each row carries its mode as text and the pick is parsed
// back: mode 3 goes out as "3" and returns as 3.
QCoro::Task<std::optional<int>> pickTeamMuteMode(QWidget *anchor, OvixTheme theme, int current)
{
    QList<FriendChoice> rows;
    for (const int mode : kTeamMuteModes)
        rows.append(FriendChoice{teamMuteModeLabel(mode), QString::number(mode),
                                 QStringLiteral("teamMuteMode-") + QString::number(mode), std::nullopt,
                                 mode == current ? QStringLiteral("✓") : QString()});
    const std::optional<QString> picked = co_await friendChoose(anchor, theme, QStringLiteral("群禁言"), rows);
    if (!picked)
        co_return std::nullopt;
    bool number = false;
    // toInt gives 0 on text it cannot read, and 0 is itself a mode. The flag keeps such a text
    // from passing as the choice to lift the mute.
    const int mode = picked->toInt(&number);
    if (!number)
        co_return std::nullopt;
    co_return mode;
}

// One call asks one question, picked by `second`. Nothing here remembers the first answer, so
// asking in order and requiring both answers is up to the caller.
QCoro::Task<bool> confirmTeamClearMessages(QWidget *anchor, OvixTheme theme, bool second)
{
    FriendConfirm ask;
    ask.title = second ? QStringLiteral("再次确认") : QStringLiteral("清空群聊记录（所有人）");
    ask.text = QStringLiteral("将清空本群全部成员的聊天记录（含漫游与历史），不可恢复");
    ask.textKey = QStringLiteral("teamClearMessagesText");
    const QString key = second ? QStringLiteral("teamClearMessagesConfirm") : QStringLiteral("teamClearMessagesContinue");
    // Derived from the confirm key, so the two steps differ here too: the first gives
    // "teamClearMessagesContinue-cancel", the second "teamClearMessagesConfirm-cancel".
    ask.cancelKey = key + QStringLiteral("-cancel");
    ask.confirm = [theme, second, key] {
        return friendTextButton(theme, second ? QStringLiteral("清空") : QStringLiteral("继续"), key, consoleRed());
    };
    co_return co_await friendConfirm(anchor, theme, ask);
}

QCoro::Task<std::optional<QString>> askTeamWipePassword(QWidget *anchor, OvixTheme theme)
{
    // This function is no coroutine: its locals end as soon as it returns the task. The builder
    // therefore captures the theme by value, as do the builders of the two dialogs below.
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("销毁群记忆");
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamMemoryWipeSheet"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        QLabel *text = friendLabel(theme, QStringLiteral("销毁后，本群聊天记录会从服务端和所有成员的本地删除，不可恢复"), 14,
                                   theme.colours().textSecondary);
        text->setWordWrap(true);
        text->setMinimumWidth(280);
        column->addWidget(text);
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("teamMemoryWipePassword"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("登录密码"));
        field->setAccessibleName(QStringLiteral("登录密码"));
        field->setMinimumHeight(40);
        field->setFont(theme.font(OvixTextRole::bodyLarge));
        column->addWidget(field);
        QLabel *error = sheetError(theme, QStringLiteral("teamMemoryWipeError"));
        column->addWidget(error);
        spec.content = content;
        // The action reaches the route, the field and the error line through QPointers, since it
        // may run when one of them has been destroyed.
        QPointer<TwinShowerRoute> sheet(&route);
        const QPointer<QLineEdit> input(field);
        const QPointer<QLabel> errorLine(error);
        OvixButton *wipe = friendTextButton(theme, QStringLiteral("销毁"), QStringLiteral("teamMemoryWipeConfirm"),
                                            consoleRed());
        wipe->setAction([sheet, input, errorLine] {
            if (!sheet || !input)
                return;
            // Exactly as typed: a password of spaces is a password.
            const QString typed = input->text();
            // An empty field keeps the sheet open with the error line showing, so a text popped
            // below has at least one character.
            if (typed.isEmpty()) {
                if (errorLine)
                    showSheetError(errorLine, QStringLiteral("请填写登录密码"));
                return;
            }
            sheet->pop(typed);
        });
        spec.actions = {sheetCancel(theme, route, QStringLiteral("teamMemoryWipeCancel")), wipe};
        return spec;
    };
    return textOfSheet(TwinShower::show(anchor, theme, std::move(builder)));
}

// Apart from cancel, the sheet is popped only from the form's sent signal, with the name that
// signal carries. The send button just calls submit; what follows reaches the controls through
// changed and render.
QCoro::Task<std::optional<QString>> showTeamOwnerSendDialog(QWidget *anchor, OvixTheme theme,
                                                            TeamOwnerSendInputs inputs)
{
    TwinShower::Builder builder = [theme, inputs](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("代成员发消息");
        route.setObjectName(QStringLiteral("teamOwnerSendDialog"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamOwnerSendContent"));
        // As a child of the content the form is deleted with it, and connections that use either
        // as context end then too.
        auto *form = new TeamOwnerSendForm(inputs, content);
        form->setObjectName(QStringLiteral("teamOwnerSendForm"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        auto *target = new QComboBox;
        target->setObjectName(QStringLiteral("teamOwnerSendTarget"));
        target->setAccessibleName(QStringLiteral("成员"));
        target->setMinimumHeight(36);
        target->setMinimumWidth(300);
        for (const TeamMemberInfo &member : form->members())
            target->addItem(form->memberChoiceText(member), member.accid);
        // findData gives -1 when the form's target has no row; qMax turns that into 0, the first
        // row.
        target->setCurrentIndex(qMax(0, target->findData(form->target())));
        // activated fires only when the user picks a row, so setting the index in code does not
        // call setTarget.
        QObject::connect(target, &QComboBox::activated, form,
                         [form, target](int index) { form->setTarget(target->itemData(index).toString()); });
        column->addWidget(target);

        auto *kinds = new QHBoxLayout;
        kinds->setSpacing(8);
        // Captures by reference because it is called only while the builder runs. The action
        // inside runs later and so copies the form pointer and the flag.
        const auto segment = [&](const QString &label, const QString &key, bool image) {
            auto *button = new OvixButton(theme, label,
                                          OvixButtonLook{.variant = OvixButtonVariant::outlined,
                                                         .size = OvixButtonSize::small,
                                                         .expand = true});
            button->setKey(key);
            button->setAccessibleName(label);
            button->setAction([form, image] { form->setImageMode(image); });
            kinds->addWidget(button, 1);
            return button;
        };
        OvixButton *textKind = segment(QStringLiteral("文字"), QStringLiteral("teamOwnerSendKind-text"), false);
        OvixButton *imageKind = segment(QStringLiteral("图片"), QStringLiteral("teamOwnerSendKind-image"), true);
        column->addLayout(kinds);

        auto *text = new QPlainTextEdit;
        text->setObjectName(QStringLiteral("teamOwnerSendText"));
        text->setPlaceholderText(QStringLiteral("消息内容"));
        text->setAccessibleName(QStringLiteral("消息内容"));
        text->setFont(theme.font(OvixTextRole::bodyLarge));
        // Measured after setFont, since the height must follow the font in use. With a line
        // spacing of 20 the field is between 56 and 136 high, about two to six lines.
        const int line = text->fontMetrics().lineSpacing();
        text->setMinimumHeight(2 * line + 16);
        text->setMaximumHeight(6 * line + 16);
        QObject::connect(text, &QPlainTextEdit::textChanged, form, [form, text] {
            QString typed = text->toPlainText();
            if (typed.size() > TeamOwnerSendForm::kTextLimit) {
                // The field's own limit, as an input with a maximum length keeps it.
                typed.truncate(TeamOwnerSendForm::kTextLimit);
                // setPlainText would emit textChanged and enter this handler again. With signals
                // blocked, the form gets the shortened text once, from the setText call below.
                const QSignalBlocker quiet(text);
                text->setPlainText(typed);
                // setPlainText puts the cursor at the start; moving it to the end lets the user
                // type on from there.
                text->moveCursor(QTextCursor::End);
            }
            form->setText(typed);
        });
        column->addWidget(text);
        QLabel *imageHint = friendLabel(theme, QStringLiteral("发送时将选择图片并上传"), 14,
                                        theme.colours().textSecondary, QStringLiteral("teamOwnerSendImageHint"));
        column->addWidget(imageHint);
        QLabel *error = sheetError(theme, QStringLiteral("teamOwnerSendError"));
        column->addWidget(error);
        spec.content = content;

        OvixButton *cancel = sheetCancel(theme, route, QStringLiteral("teamOwnerSendCancel"));
        auto *submit = new OvixButton(theme, QStringLiteral("发送"), OvixButtonLook{OvixButtonVariant::filled});
        submit->setKey(QStringLiteral("teamOwnerSendSubmit"));
        submit->setAccessibleName(QStringLiteral("发送"));
        submit->setAction([form] { form->submit(); });
        spec.actions = {cancel, submit};

        // Reads the whole state from the form on each run instead of tracking what changed, so it
        // can be called at any time. The widget pointers are copied in because the builder has
        // returned by the time changed fires.
        const auto render = [=] {
            const bool busy = form->busy();
            target->setEnabled(!busy);
            const auto look = [](bool on) {
                return OvixButtonLook{.variant = on ? OvixButtonVariant::filled : OvixButtonVariant::outlined,
                                      .size = OvixButtonSize::small,
                                      .expand = true};
            };
            // The filled look marks the active kind; both buttons read the same flag, so exactly
            // one is filled.
            textKind->setLook(look(!form->imageMode()));
            imageKind->setLook(look(form->imageMode()));
            textKind->setEnabled(!busy);
            imageKind->setEnabled(!busy);
            text->setVisible(!form->imageMode());
            text->setEnabled(!busy);
            imageHint->setVisible(form->imageMode());
            showSheetError(error, form->error());
            // Locked during a send, so that this button cannot close the sheet before the outcome
            // is known.
            cancel->setEnabled(!busy);
            submit->setBusy(busy);
        };
        QObject::connect(form, &TeamOwnerSendForm::changed, content, render);
        QPointer<TwinShowerRoute> sheet(&route);
        QObject::connect(form, &TeamOwnerSendForm::sent, content, [sheet](const QString &name) {
            if (sheet)
                sheet->pop(name);
        });
        // changed reports later changes only, so the first state is put on the controls by hand.
        // This also hides either the text field or the image hint before the sheet appears.
        render();
        return spec;
    };
    return textOfSheet(TwinShower::show(anchor, theme, std::move(builder)));
}

// Tapping a row only records the choice in the form, and render then moves the check mark. The
// sheet closes with a text only when the form's submit returns one.
QCoro::Task<std::optional<QString>> showTeamUpgradeDialog(QWidget *anchor, OvixTheme theme, QList<TeamLevel> levels,
                                                          std::optional<qint64> currentLevelId,
                                                          TeamUpgradeForm::Submit submit)
{
    TwinShower::Builder builder = [theme, levels, currentLevelId, submit](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("付费升级");
        route.setObjectName(QStringLiteral("teamUpgradeDialog"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamUpgradeContent"));
        content->setMinimumWidth(320);
        auto *form = new TeamUpgradeForm(levels, currentLevelId, submit, content);
        form->setObjectName(QStringLiteral("teamUpgradeForm"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const SkinPalette &colours = theme.colours();
        if (form->levels().isEmpty())
            column->addWidget(friendLabel(theme, QStringLiteral("暂无等级"), 14, colours.textSecondary,
                                          QStringLiteral("teamLevelsEmpty")));
        // Ties a level to the two widgets that render updates for it.
        struct LevelRow
        {
            TeamLevel level;
            FriendTapRow *row;
            QLabel *mark;
        };
        // Shared because render outlives the builder: it keeps a copy of the pointer and reads the
        // rows on each change.
        auto rows = std::make_shared<QList<LevelRow>>();
        for (const TeamLevel &level : form->levels()) {
            auto *row = new FriendTapRow(theme, QStringLiteral("teamLevel-") + QString::number(level.id), 56);
            row->setAccessibleName(level.name);
            row->line()->setContentsMargins(8, 6, 8, 6);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(friendLabel(theme, level.name, 15, colours.textPrimary));
            texts->addWidget(friendLabel(theme, teamLevelLimitText(level, currentLevelId), 13, colours.textSecondary,
                                         QStringLiteral("teamLevelLimit-") + QString::number(level.id)));
            row->line()->addLayout(texts, 1);
            QLabel *mark = friendLabel(theme, QStringLiteral("✓"), 16, colours.accentText);
            row->line()->addWidget(mark);
            // A badge address made only of spaces counts as missing, and the row then ends with
            // the check mark.
            if (level.badgeUrl && !level.badgeUrl->trimmed().isEmpty())
                row->line()->addWidget(new TeamLevelBadge(theme, level.name, QStringLiteral("icon_only"), level.badgeUrl));
            // Copied out because `level` is a loop reference, while the action runs long after the
            // loop.
            const qint64 id = level.id;
            row->setAction([form, id] { form->choose(id); });
            column->addWidget(row);
            rows->append(LevelRow{level, row, mark});
        }
        auto *reason = new QLineEdit;
        reason->setObjectName(QStringLiteral("teamQuotaReason"));
        reason->setPlaceholderText(QStringLiteral("理由（可选）"));
        reason->setAccessibleName(QStringLiteral("理由（可选）"));
        reason->setMinimumHeight(40);
        reason->setFont(theme.font(OvixTextRole::bodyLarge));
        QObject::connect(reason, &QLineEdit::textChanged, form, [form](const QString &text) { form->setReason(text); });
        column->addSpacing(4);
        column->addWidget(reason);
        spec.content = content;

        OvixButton *cancel = sheetCancel(theme, route, QStringLiteral("teamQuotaCancel"));
        auto *send = new OvixButton(theme, QStringLiteral("提交"), OvixButtonLook{OvixButtonVariant::filled});
        send->setKey(QStringLiteral("teamQuotaSubmit"));
        send->setAccessibleName(QStringLiteral("提交"));
        QPointer<TwinShowerRoute> sheet(&route);
        send->setAction([form, sheet]() -> void {
            // The action must return void, so it starts this inner coroutine and leaves the
            // waiting to it. The pointers are passed as parameters, which are copied into the
            // coroutine frame; captures would live in the temporary lambda and be gone after the
            // first suspension.
            [](QPointer<TeamUpgradeForm> form, QPointer<TwinShowerRoute> sheet) -> QCoro::Task<void> {
                const std::optional<QString> text = co_await form->submit();
                // The sheet may have been destroyed during the await. When submit gives no text
                // the sheet stays open with the choice and the reason still in place.
                if (sheet && text)
                    sheet->pop(*text);
            }(form, sheet);
        });
        spec.actions = {cancel, send};

        const auto render = [=] {
            for (const LevelRow &shown : std::as_const(*rows)) {
                // Asked again on each change, so a row follows the form's current answer and not
                // the one it had when the sheet was built.
                shown.row->setEnabled(form->choosable(shown.level));
                shown.mark->setVisible(form->chosen() == shown.level.id);
            }
            reason->setEnabled(!form->busy());
            cancel->setEnabled(!form->busy());
            // While the form reports busy, the button cannot start a second submit.
            send->setEnabled(!form->busy());
        };
        QObject::connect(form, &TeamUpgradeForm::changed, content, render);
        render();
        return spec;
    };
    return textOfSheet(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
