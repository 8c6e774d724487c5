/*
 * Runs the dialog that edits a team's name and announcement. A builder lays out the two fields and
 * the buttons once the dialog's route exists, and the buttons close the dialog through that route.
 * Saving pops a list of two strings, which a small coroutine turns into a profile; any other way
 * of closing yields no value.
 */
#include "desktop/panes/cards/dsk_team_card_profile.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "ui/kit/twin_shower.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace orvane {
namespace {

const QString kDskTeamCardNameEmpty = QStringLiteral("群名不能为空");

TwinShowerSpec dskTeamCardProfileSpec(const QString &name, const QString &announcement, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = QStringLiteral("编辑群资料");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(dskCardLabel(QStringLiteral("群名"), QString(), 12, kDskCardGrey, true));
    auto *nameField = new QLineEdit(name);
    nameField->setObjectName(QStringLiteral("dsk-team-edit-name"));
    nameField->setAccessibleName(QStringLiteral("群名"));
    column->addWidget(nameField);
    column->addSpacing(6);
    column->addWidget(dskCardLabel(QStringLiteral("公告"), QString(), 12, kDskCardGrey, true));
    auto *notice = new QPlainTextEdit(announcement);
    notice->setObjectName(QStringLiteral("dsk-team-edit-announcement"));
    notice->setAccessibleName(QStringLiteral("公告"));
    // Makes room for about six lines of text plus 12 pixels: a line spacing of 20 gives a height
    // of 132.
    notice->setFixedHeight(QFontMetrics(notice->font()).lineSpacing() * 6 + 12);
    column->addWidget(notice);
    QLabel *error = dskCardLabel(QString(), QStringLiteral("dsk-team-edit-error"), 12,
                                 dskCardTheme().colours().danger.rgba());
    error->hide();
    column->addWidget(error);
    nameField->setFocus(Qt::OtherFocusReason);
    spec.content = body;

    // The button closures hold the route and the fields weakly, so a click that arrives after one
    // of them is gone does nothing.
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(dskCardTheme(), QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    // Popping without a value leaves the result invalid, which the caller receives as no profile.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *save = new OvixButton(dskCardTheme(), QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::text});
    save->setKey(QStringLiteral("dsk-team-edit-save"));
    QPointer<QLineEdit> nameHeld(nameField);
    QPointer<QPlainTextEdit> noticeHeld(notice);
    QPointer<QLabel> errorHeld(error);
    save->setAction([sheet, nameHeld, noticeHeld, errorHeld] {
        if (!sheet || !nameHeld || !noticeHeld || !errorHeld)
            return;
        const QString typed = nameHeld->text().trimmed();
        // A name of blanks only counts as empty: the dialog stays open with the error shown, and
        // the typed announcement is kept.
        if (typed.isEmpty()) {
            errorHeld->setText(kDskTeamCardNameEmpty);
            errorHeld->show();
            return;
        }
        // The order, name and then announcement, must match the indexes read in
        // dskTeamCardProfileClosed(). An empty announcement is still sent, so the list has two
        // entries and a notice can be removed.
        sheet->pop(QStringList{typed, noticeHeld->toPlainText().trimmed()});
    });
    spec.actions = {cancel, save};
    return spec;
}

// Takes the task by value so that it lives in this coroutine's frame until the dialog closes. Only
// a valid result with exactly two strings counts as a save.
QCoro::Task<std::optional<DskTeamCardProfile>> dskTeamCardProfileClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    const QStringList fields = result.toStringList();
    if (!result.isValid() || fields.size() != 2)
        co_return std::nullopt;
    co_return DskTeamCardProfile{fields.at(0), fields.at(1)};
}

} // namespace

QCoro::Task<std::optional<DskTeamCardProfile>> showDskTeamCardProfile(QWidget *anchor, QString name,
                                                                      QString announcement)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    TwinShower::Builder builder = [name, announcement](TwinShowerRoute &route) {
        return dskTeamCardProfileSpec(name, announcement, route);
    };
    return dskTeamCardProfileClosed(TwinShower::show(anchor, dskCardTheme(), std::move(builder)));
}

} // namespace orvane
