/*
 * Shows the panel's modal questions and screens text against the sensitive-word lexicon. Each show
 * function hands TwinShower a builder that fills a spec with content and buttons; a button pops
 * the route with a QVariant, and a small coroutine turns that into the typed answer, an invalid
 * variant becoming false or no value. The two text dialogs screen their input before popping, so a
 * refused text stays in the open dialog with an error line under it.
 */
#include "desktop/panes/teams/dsk_team_panel_dialogs.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"
#include "sensitive/sensitive_runtime.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

namespace orvane {

std::optional<QString> dskSensitiveBlock(const QString &text, SensitiveRuntime &runtime)
{
    // Holding the shared pointer keeps this one lexicon alive for the whole check, even if the
    // runtime moves on to another.
    const std::shared_ptr<const SensitiveLexicon> lexicon = runtime.lexicon();
    // Without a lexicon there is nothing to match against: the text is let through and the runtime
    // is told so.
    if (!lexicon) {
        runtime.noteFailOpen();
        return std::nullopt;
    }
    if (!lexicon->contains(text))
        return std::nullopt;
    // The runtime gets the length of the blocked text, not the text itself.
    runtime.noteBlocked(text.size());
    return kSensitiveBlockedMessage();
}

std::optional<QString> dskSensitiveBlock(const QString &text)
{
    return dskSensitiveBlock(text, SensitiveRuntime::instance());
}

namespace {

QLabel *dskTeamDialogLabel(const OvixTheme &theme, const QString &text, const QString &key, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    // Messages can contain member names, and a QLabel left to itself guesses at rich text; set to
    // plain text, a name such as "<b>x</b>" appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.font(OvixTextRole::bodyMedium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

OvixButton *dskTeamDialogCancel(const OvixTheme &theme, QPointer<TwinShowerRoute> sheet)
{
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    // Pops without a value, unlike the confirming buttons, which pass their answer along.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    return cancel;
}

// The shared body of the two text dialogs: the field, and the error line under it.
struct DskTeamTextForm
{
    QWidget *body;
    QLabel *error;
};

// The layout makes both the field and the error label children of body, so they live and die with
// it. A closure that keeps either one needs a guarded pointer.
DskTeamTextForm dskTeamTextForm(const OvixTheme &theme, QWidget *field)
{
    auto *body = new QWidget;
    body->setMinimumWidth(300);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(field);
    QLabel *error = dskTeamDialogLabel(theme, QString(), QString(), theme.colours().danger);
    // A hidden widget takes no room in the layout, so no gap shows under the field until there is
    // an error.
    error->hide();
    column->addWidget(error);
    // The field is not on screen yet; Qt remembers the focus and gives it the keyboard once its
    // window becomes active.
    field->setFocus(Qt::OtherFocusReason);
    return {body, error};
}

void dskTeamShowError(QLabel *error, const QString &text)
{
    error->setText(text);
    error->show();
}

QCoro::Task<std::optional<QString>> dskTeamTextClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    // An empty string in a valid variant is still an answer. The announcement dialog depends on
    // this to tell a cleared text from a cancelled dialog.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

// One candidate of the transfer picker.
class DskTransferRow final : public QWidget
{
public:
    // The row copies the name, the colour and the font, so neither the theme nor the person has to
    // outlive the constructor.
    DskTransferRow(const OvixTheme &theme, const DskPerson &person, std::function<void()> onTap)
        : name_(person.name), colour_(theme.colours().textPrimary), font_(theme.font(OvixTextRole::bodyMedium)),
          onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("dsk-team-transfer-pick-") + person.accid);
        setAccessibleName(person.name);
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Hover is not stored: it is read at paint time, so the enter and leave handlers only have
        // to request a repaint.
        if (underMouse())
            painter.fillRect(rect(), QColor(255, 255, 255, 15));
        painter.setFont(font_);
        painter.setPen(colour_);
        // In the 260 px wide picker this leaves 244 px for the name, and a longer one is cut with
        // an ellipsis.
        const QRect text = rect().adjusted(8, 0, -8, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font_).elidedText(name_, Qt::ElideRight, text.width()));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the row, so a user can press, drag off and let go
        // without choosing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    QString name_;
    QColor colour_;
    QFont font_;
    std::function<void()> onTap_;
};

} // namespace

QCoro::Task<bool> showDskTeamConfirm(QWidget *anchor, QString message, QString key, QString label)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    const OvixTheme theme = ovixDarkTheme();
    TwinShower::Builder builder = [theme, message, key, label](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        QLabel *text = dskTeamDialogLabel(theme, message, QStringLiteral("dsk-team-confirm-text"),
                                          theme.colours().textPrimary);
        text->setMinimumWidth(260);
        spec.content = text;
        QPointer<TwinShowerRoute> sheet(&route);
        OvixButtonLook danger{OvixButtonVariant::text};
        danger.foreground = theme.colours().danger;
        auto *confirm = new OvixButton(theme, label, danger);
        confirm->setKey(key);
        confirm->setAction([sheet] {
            // The route may already be gone when the click arrives, so it is tested before the
            // pop.
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {dskTeamDialogCancel(theme, sheet), confirm};
        return spec;
    };
    // The task is passed as a parameter and not captured: parameters move into the coroutine's
    // frame, whereas captures would die with this temporary lambda while the coroutine still
    // waits.
    return [](QCoro::Task<QVariant> shown) -> QCoro::Task<bool> {
        const QVariant result = co_await std::move(shown);
        co_return result.isValid() && result.toBool();
    }(TwinShower::show(anchor, theme, std::move(builder)));
}

QCoro::Task<std::optional<DskPerson>> showDskTransferPick(QWidget *anchor, QList<DskPerson> candidates)
{
    const OvixTheme theme = ovixDarkTheme();
    TwinShower::Builder builder = [theme, candidates](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("转让此群");
        spec.showClose = true;
        auto *list = new QWidget;
        list->setFixedWidth(260);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPointer<TwinShowerRoute> sheet(&route);
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            column->addWidget(new DskTransferRow(theme, candidates.at(i), [sheet, i] {
                // The row answers with its position. The coroutine below looks that up in its own
                // copy of the list, so both copies must keep the same order.
                if (sheet)
                    sheet->pop(QVariant(int(i)));
            }));
        }
        spec.content = list;
        return spec;
    };
    return [](QCoro::Task<QVariant> shown, QList<DskPerson> from) -> QCoro::Task<std::optional<DskPerson>> {
        const QVariant result = co_await std::move(shown);
        bool ok = false;
        const int index = result.toInt(&ok);
        // toInt gives 0 for a value it cannot convert; without ok, that would pass for a pick of
        // the first candidate.
        if (!result.isValid() || !ok || index < 0 || index >= from.size())
            co_return std::nullopt;
        co_return from.at(index);
    }(TwinShower::show(anchor, theme, std::move(builder)), candidates);
}

QCoro::Task<std::optional<QString>> showDskTeamNameDialog(QWidget *anchor, QString current)
{
    const OvixTheme theme = ovixDarkTheme();
    TwinShower::Builder builder = [theme, current](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("修改群名");
        auto *field = new QLineEdit(current);
        field->setObjectName(QStringLiteral("dsk-team-rename-field"));
        field->setPlaceholderText(QStringLiteral("群名"));
        field->setAccessibleName(QStringLiteral("群名"));
        const DskTeamTextForm form = dskTeamTextForm(theme, field);
        spec.content = form.body;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::text});
        save->setKey(QStringLiteral("dsk-team-rename-save"));
        QPointer<QLineEdit> held(field);
        QPointer<QLabel> error(form.error);
        save->setAction([sheet, held, error] {
            // The route, the field and the label can be destroyed separately from this closure,
            // and all three are needed below.
            if (!sheet || !held || !error)
                return;
            const QString name = held->text().trimmed();
            // The name is already trimmed, so blanks alone count as empty. Returning without a pop
            // keeps the dialog open for another try.
            if (name.isEmpty())
                return dskTeamShowError(error, QStringLiteral("群名不能为空"));
            // The trimmed string that is screened is the same one that is popped, so the caller
            // gets exactly the text that was checked.
            if (const std::optional<QString> blocked = dskSensitiveBlock(name))
                return dskTeamShowError(error, *blocked);
            sheet->pop(QVariant(name));
        });
        spec.actions = {dskTeamDialogCancel(theme, sheet), save};
        return spec;
    };
    return dskTeamTextClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

QCoro::Task<std::optional<QString>> showDskAnnouncementEdit(QWidget *anchor, QString current)
{
    const OvixTheme theme = ovixDarkTheme();
    TwinShower::Builder builder = [theme, current](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("群公告");
        auto *field = new QPlainTextEdit(current);
        field->setObjectName(QStringLiteral("dsk-team-announcement-field"));
        field->setPlaceholderText(QStringLiteral("写给全群的公告"));
        field->setAccessibleName(QStringLiteral("群公告"));
        // Room for six lines plus 12 px: a line spacing of 20 gives a height of 132.
        field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * 6 + 12);
        const DskTeamTextForm form = dskTeamTextForm(theme, field);
        spec.content = form.body;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::text});
        save->setKey(QStringLiteral("dsk-team-announcement-save"));
        QPointer<QPlainTextEdit> held(field);
        QPointer<QLabel> error(form.error);
        save->setAction([sheet, held, error] {
            if (!sheet || !held || !error)
                return;
            const QString text = held->toPlainText().trimmed();
            // Unlike the team name, the text is not tested for being empty; only the screening can
            // hold it back.
            if (const std::optional<QString> blocked = dskSensitiveBlock(text))
                return dskTeamShowError(error, *blocked);
            // An empty announcement is a choice: it clears the team's announcement.
            sheet->pop(QVariant(text));
        });
        spec.actions = {dskTeamDialogCancel(theme, sheet), save};
        return spec;
    };
    return dskTeamTextClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
