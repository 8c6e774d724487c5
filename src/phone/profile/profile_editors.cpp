/*
 * Asks the user for one profile value at a time: a text on a page of its own, the area or the
 * birthday in a sheet. Each asking coroutine awaits a QVariant from the page or sheet and reads an
 * invalid one as "cancelled". An empty text is therefore a real answer, which lets a caller tell
 * clearing a value from leaving without saving.
 */
#include "phone/profile/profile_editors.h"

#include "friends/friend_page_kit.h"
#include "phone/profile/profile_rules.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

// Creates either line_ or box_, depending on maxLines, and text(), setText() and showEvent() test
// line_ to know which one is in use.
ProfileTextEditPage::ProfileTextEditPage(const OvixTheme &theme, const QString &title, const QString &initial,
                                         int maxLength, const QString &fieldKey, const QString &hint, int maxLines,
                                         QWidget *parent)
    : OvixScaffold(theme, parent), maxLength_(maxLength)
{
    setObjectName(QStringLiteral("profileTextEditPage"));
    auto *bar = new FriendPageBar(theme, title);
    OvixButton *finish = friendTextButton(theme, QStringLiteral("完成"), QStringLiteral("profileEditDone"));
    finish->setAction([this] { done(); });
    bar->setTrailing(finish);
    setAppBar(bar);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    const QFont font = theme.font(OvixTextRole::bodyLarge);
    if (maxLines <= 1) {
        line_ = new QLineEdit;
        line_->setFrame(false);
        line_->setMaxLength(maxLength);
        line_->setPlaceholderText(hint);
        line_->setText(initial.left(maxLength));
        line_->setFont(font);
        line_->setMinimumHeight(44);
        // Connected only after the initial text is set: countAndClip() writes to counter_, which
        // is created further down.
        connect(line_, &QLineEdit::textChanged, this, [this] { countAndClip(); });
        connect(line_, &QLineEdit::returnPressed, this, [this] { done(); });
        line_->setObjectName(fieldKey);
        line_->setAccessibleName(hint);
        column->addWidget(line_);
    } else {
        box_ = new QPlainTextEdit;
        box_->setFrameShape(QFrame::NoFrame);
        box_->setPlaceholderText(hint);
        box_->setPlainText(initial.left(maxLength));
        box_->setFont(font);
        // Tall enough for maxLines lines plus 12 pixels: with a line spacing of 20 and four lines,
        // 92.
        box_->setFixedHeight(QFontMetrics(font).lineSpacing() * maxLines + 12);
        connect(box_, &QPlainTextEdit::textChanged, this, [this] { countAndClip(); });
        box_->setObjectName(fieldKey);
        box_->setAccessibleName(hint);
        column->addWidget(box_);
    }
    counter_ = friendLabel(theme, QString(), 12, theme.colours().textHint, QStringLiteral("profileEditCounter"));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(counter_);
    column->addStretch(1);
    setBody(body);
    // The first count, since setting the initial text above happened before the signal was
    // connected.
    countAndClip();
}

QString ProfileTextEditPage::text() const { return line_ ? line_->text() : box_->toPlainText(); }

void ProfileTextEditPage::setText(const QString &text)
{
    if (line_)
        line_->setText(text);
    else
        box_->setPlainText(text);
}

void ProfileTextEditPage::done()
{
    // The text goes back exactly as typed, untrimmed and possibly empty. A page that is on no
    // stack does nothing here.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(QVariant(text()));
}

void ProfileTextEditPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    QPointer<QWidget> field = line_ ? static_cast<QWidget *>(line_) : box_;
    // The focus is set from the event loop, once the current show handling is over. With the page
    // as context the timer dies with it, and the QPointer covers a field deleted earlier.
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void ProfileTextEditPage::countAndClip()
{
    // A text box has no length limit of its own: a paste past it is cut back.
    if (box_ && box_->toPlainText().size() > maxLength_) {
        // Setting the text emits textChanged, which would call this method again from within
        // itself; the blocker prevents that.
        const QSignalBlocker quiet(box_);
        box_->setPlainText(box_->toPlainText().left(maxLength_));
        // setPlainText() puts the cursor back at the start, so it is moved to the end for typing
        // to go on. With a limit of 100, a paste that makes 120 is cut to 100 and the counter
        // reads 100/100.
        box_->moveCursor(QTextCursor::End);
    }
    // size() counts UTF-16 units, so an emoji outside the basic plane adds two to the count.
    counter_->setText(QStringLiteral("%1/%2").arg(text().size()).arg(maxLength_));
}

QCoro::Task<std::optional<QString>> profileEditText(QWidget *from, OvixTheme theme, QString title, QString initial,
                                                    int maxLength, QString fieldKey, QString hint, int maxLines)
{
    PageStack *stack = PageStack::of(from);
    // Without a stack the caller gets the same answer as when the user leaves the page without
    // finishing.
    if (!stack)
        co_return std::nullopt;
    auto *page = new ProfileTextEditPage(theme, title, initial, maxLength, fieldKey, hint, maxLines);
    const QVariant result = co_await stack->push(page, {QStringLiteral("profileTextEdit")});
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<std::optional<QString>> profileAskArea(QWidget *anchor, OvixTheme theme, QString initial)
{
    // The builder is handed over to show(), so it captures copies of the theme and the text, not
    // references.
    TwinShower::Builder builder = [theme, initial](TwinShowerRoute &route) {
        route.setObjectName(QStringLiteral("profileAreaDialog"));
        TwinShowerSpec spec;
        spec.title = QStringLiteral("所在地区");
        spec.showClose = true;
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("profileAreaField"));
        field->setPlaceholderText(QStringLiteral("填写所在地区"));
        field->setAccessibleName(QStringLiteral("填写所在地区"));
        field->setMaxLength(kProfileAreaMax);
        // Cut to the same limit as the field's maximum length, so a longer stored area opens
        // already shortened.
        field->setText(initial.left(kProfileAreaMax));
        field->setFont(theme.font(OvixTextRole::bodyLarge));
        field->setMinimumHeight(40);
        // The field is the timer's context: if it is deleted before the timer fires, the callback
        // does not run.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        spec.content = field;
        // The buttons' actions hold the sheet and the field weakly, so a press after either has
        // gone does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        OvixButton *cancel = friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("profileAreaCancel"),
                                              theme.colours().textSecondary);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        OvixButton *finish = friendTextButton(theme, QStringLiteral("完成"), QStringLiteral("profileAreaDone"));
        QPointer<QLineEdit> held(field);
        finish->setAction([sheet, held] {
            if (sheet && held)
                sheet->pop(QVariant(held->text()));
        });
        spec.actions = {cancel, finish};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor, theme, std::move(builder));
    // Cancel pops without a value, which ends here as none; the finish button sends the field's
    // text, even when it is empty.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::optional<QDate>> profileAskBirthday(QWidget *anchor, OvixTheme theme, QDate start, QDate last)
{
    TwinShower::Builder builder = [theme, start, last](TwinShowerRoute &route) {
        route.setObjectName(QStringLiteral("profileBirthdaySheet"));
        TwinShowerSpec spec;
        spec.title = QStringLiteral("出生日期");
        spec.showClose = true;
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("profileBirthdayCalendar"));
        // The product speaks Chinese whatever the system locale: month and weekday names too.
        calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // The calendar keeps its selection inside this range, so a start date later than `last`
        // comes up as `last`.
        calendar->setDateRange(kProfileFirstBirthday, last);
        calendar->setSelectedDate(start);
        calendar->setGridVisible(false);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setMinimumHeight(260);
        spec.content = calendar;
        QPointer<TwinShowerRoute> sheet(&route);
        QPointer<QCalendarWidget> held(calendar);
        OvixButton *cancel = friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("profileBirthdayCancel"),
                                              theme.colours().textSecondary);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        OvixButton *pick = friendTextButton(theme, QStringLiteral("确定"), QStringLiteral("profileBirthdayDone"));
        // Sends whatever date is selected, so confirming without touching the calendar answers the
        // start date as it was shown.
        pick->setAction([sheet, held] {
            if (sheet && held)
                sheet->pop(QVariant(held->selectedDate()));
        });
        spec.actions = {cancel, pick};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor, theme, std::move(builder));
    // The second test also turns away an answer that does not convert to a date, so the caller
    // receives either a valid date or none.
    if (!answer.isValid() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

} // namespace orvane
