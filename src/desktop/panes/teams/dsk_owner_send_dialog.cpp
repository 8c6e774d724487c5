/*
 * Shows the owner-send form as a dialog and answers with the name of the member the message went
 * out as. Input goes from the widgets into the form's setters, and the form's changed() signal
 * brings its state back through render(), with signals blocked where writing to a widget would
 * echo into the form. The form's sent() signal closes the sheet with the name, which
 * dskOwnerSendClosed() turns into the caller's result. The message text is the exception to this
 * loop: textEdited() passes it on and updates the counter itself.
 */
#include "desktop/panes/teams/dsk_owner_send_dialog.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariant>

namespace orvane {
namespace {

// Plain text format keeps error messages and other text from being read as markup.
QLabel *dskOwnerSendLabel(const OvixTheme &theme, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.font(OvixTextRole::bodySmall));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The selected segment is filled and the other outlined; both expand, so they can share the row.
OvixButtonLook dskOwnerSendSegmentLook(bool selected)
{
    OvixButtonLook look;
    look.variant = selected ? OvixButtonVariant::filled : OvixButtonVariant::outlined;
    look.size = OvixButtonSize::small;
    look.expand = true;
    look.cornerRadius = 6;
    return look;
}

OvixButton *dskOwnerSendSegment(const OvixTheme &theme, const QString &text, const QString &key, QWidget *parent)
{
    auto *segment = new OvixButton(theme, text, dskOwnerSendSegmentLook(false), defaultMotionGate(), parent);
    segment->setKey(key);
    segment->setAccessibleName(text);
    return segment;
}

} // namespace

// Takes ownership of the form, so the caller passes one that nothing else deletes.
DskOwnerSendView::DskOwnerSendView(const OvixTheme &theme, DskOwnerSendForm *form, QWidget *parent)
    : QWidget(parent), form_(form)
{
    form_->setParent(this);
    setMaximumWidth(kWidth);
    setPalette(theme.qtPalette());
    const SkinPalette &colours = theme.colours();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("dsk-team-owner-send-member"));
    picker_->setAccessibleName(QStringLiteral("成员"));
    // The items are added before the signal is connected. Otherwise the first item, which the box
    // selects by itself, would overwrite the target the form has already chosen.
    for (const DskPerson &member : form_->members())
        picker_->addItem(DskOwnerSendForm::memberLabel(member), member.accid);
    connect(picker_, &QComboBox::currentIndexChanged, this,
            [this](int index) { form_->setTarget(picker_->itemData(index).toString()); });
    column->addWidget(picker_);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    textMode_ = dskOwnerSendSegment(theme, QStringLiteral("文字"), QStringLiteral("dsk-team-owner-send-mode-text"), this);
    imageMode_ =
        dskOwnerSendSegment(theme, QStringLiteral("图片"), QStringLiteral("dsk-team-owner-send-mode-image"), this);
    modes->addWidget(textMode_);
    modes->addWidget(imageMode_);
    column->addLayout(modes);

    imageHint_ = dskOwnerSendLabel(theme, colours.textHint, this);
    imageHint_->setText(kImageHint);
    column->addWidget(imageHint_);

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("dsk-team-owner-send-text"));
    field_->setAccessibleName(QStringLiteral("消息内容"));
    field_->setPlaceholderText(QStringLiteral("消息内容"));
    field_->setFont(theme.font(OvixTextRole::bodyMedium));
    // The field is between two and six lines high. With a line spacing of 18, a frame of 1 and a
    // document margin of 4, that is 2 * 18 + 10 = 46 to 6 * 18 + 10 = 118.
    const int line = QFontMetrics(field_->font()).lineSpacing();
    const int frame = 2 * (field_->frameWidth() + int(field_->document()->documentMargin()));
    field_->setMinimumHeight(2 * line + frame);
    field_->setMaximumHeight(6 * line + frame);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
    column->addWidget(field_);

    counter_ = dskOwnerSendLabel(theme, colours.textHint, this);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);

    error_ = dskOwnerSendLabel(theme, OvixColors::danger(), this);
    error_->setObjectName(QStringLiteral("dsk-team-owner-send-error"));
    column->addWidget(error_);
    column->addStretch(1);

    // The form reports only later changes, so the first state has to be drawn by hand.
    connect(form_, &DskOwnerSendForm::changed, this, [this] { render(); });
    render();
}

// Renders at once, because the constructor's render() ran before there were any buttons to update.
void DskOwnerSendView::setButtons(OvixButton *cancel, OvixButton *submit)
{
    cancel_ = cancel;
    submit_ = submit;
    render();
}

// Brings the field's text into the form, cut to the limit. A paste that makes 5200 characters
// leaves 5000 in the field and in the form, and the counter shows 5000/5000. Length is counted in
// UTF-16 units, so many emoji count as two.
void DskOwnerSendView::textEdited()
{
    QString text = field_->toPlainText();
    if (text.size() > DskOwnerSendForm::kTextLimit) {
        // The field takes no more than the limit; a longer paste is cut.
        text.truncate(DskOwnerSendForm::kTextLimit);
        // Without the blocker, setPlainText() would call this method again from inside itself. It
        // also puts the cursor at the start, hence the move to the end.
        const QSignalBlocker quiet(field_);
        field_->setPlainText(text);
        field_->moveCursor(QTextCursor::End);
    }
    form_->setText(text);
    // setText() emits no changed(), so render() does not run and the counter is set here.
    counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(DskOwnerSendForm::kTextLimit));
}

// Copies the form's state into the widgets. It leaves the field's text alone, so the cursor does
// not jump while the user types.
void DskOwnerSendView::render()
{
    const bool busy = form_->busy();
    // The index is -1 when no item carries the target, as with an empty member list; the picker
    // then stays as it is.
    const int index = picker_->findData(form_->target());
    if (index >= 0 && index != picker_->currentIndex()) {
        // The form already holds this target, so the picker must not report it back.
        const QSignalBlocker quiet(picker_);
        picker_->setCurrentIndex(index);
    }
    picker_->setEnabled(!busy);
    const bool image = form_->imageMode();
    textMode_->setLook(dskOwnerSendSegmentLook(!image));
    imageMode_->setLook(dskOwnerSendSegmentLook(image));
    // The actions live in the buttons, so they watch the form through a guarded pointer and do
    // nothing once it is gone.
    const QPointer<DskOwnerSendForm> form(form_);
    const auto choose = [form](bool picture) {
        return [form, picture] {
            if (form)
                form->setImageMode(picture);
        };
    };
    textMode_->setAction(busy ? std::function<void()>() : choose(false));
    imageMode_->setAction(busy ? std::function<void()>() : choose(true));
    // Picture mode only hides the field; its text stays and is there again after switching back.
    imageHint_->setVisible(form_->imageMode());
    field_->setVisible(!form_->imageMode());
    counter_->setVisible(!form_->imageMode());
    field_->setEnabled(!busy);
    counter_->setText(QStringLiteral("%1/%2").arg(form_->text().size()).arg(DskOwnerSendForm::kTextLimit));
    // Without an error the line is hidden, so it takes no space in the column.
    error_->setText(form_->error().value_or(QString()));
    error_->setVisible(form_->error().has_value());
    // Both buttons are null until setButtons() has been called.
    if (cancel_)
        cancel_->setEnabled(!busy);
    if (submit_)
        submit_->setBusy(busy);
}

namespace {

// Puts the view, its form and the two buttons together for one sheet. The route is held through a
// guarded pointer, since a button's action may run after the sheet has gone.
TwinShowerSpec dskOwnerSendSpec(const OvixTheme &theme, const QString &selfAccid, const QList<DskPerson> &members,
                                const DskOwnerSendDeps &deps, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = DskOwnerSendView::kTitle;
    auto *view = new DskOwnerSendView(theme, new DskOwnerSendForm(selfAccid, members, deps));
    spec.content = view;
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("dsk-team-owner-send-cancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *submit = new OvixButton(theme, QStringLiteral("发送"), OvixButtonLook{OvixButtonVariant::text});
    submit->setKey(QStringLiteral("dsk-team-owner-send-submit"));
    QPointer<DskOwnerSendForm> form(&view->form());
    // The returned task is not awaited: sent() closes the sheet on success, and changed() shows
    // the error on failure.
    submit->setAction([form] {
        if (form)
            form->submit();
    });
    // With the route as context object, the connection ends when the route is destroyed.
    QObject::connect(form.data(), &DskOwnerSendForm::sent, &route, [sheet](const QString &name) {
        if (sheet)
            sheet->pop(QVariant(name));
    });
    view->setButtons(cancel, submit);
    spec.actions = {cancel, submit};
    return spec;
}

// Turns the sheet's result into a name. Closing without a value gives an invalid variant and so
// none, while an empty name is still a valid variant and counts as sent.
QCoro::Task<std::optional<QString>> dskOwnerSendClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace

QCoro::Task<std::optional<QString>> showDskOwnerSend(QWidget *anchor, QString selfAccid, QList<DskPerson> members,
                                                     DskOwnerSendDeps deps)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    const OvixTheme theme = ovixDarkTheme();
    // The closure holds copies, so it does not depend on this function's arguments still being
    // there when the sheet is built.
    TwinShower::Builder builder = [theme, selfAccid, members, deps](TwinShowerRoute &route) {
        return dskOwnerSendSpec(theme, selfAccid, members, deps, route);
    };
    return dskOwnerSendClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
