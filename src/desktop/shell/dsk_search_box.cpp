/*
 * Connects the search text field to the search logic in both directions and draws the box around
 * it. Typing, keys and focus go from the field to the search; follow() brings the search's text
 * and focus back into the field. A flag held during that return trip keeps a programmatic change
 * from being reported as typing.
 */
#include "desktop/shell/dsk_search_box.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/shell/dsk_shell_glyph.h"
#include "desktop/shell/dsk_shell_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

DskSearchField::DskSearchField(DskShellSearch *search, QWidget *parent) : QLineEdit(parent), search_(search)
{
    setObjectName(QStringLiteral("dsk-search"));
    setPlaceholderText(QStringLiteral("消息、联系人、群，含隐藏会话"));
    setFrame(false);
    // Not by Tab: the window's first focus must not start a search on its own.
    setFocusPolicy(Qt::ClickFocus);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(13);
    setFont(font);
    setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:#191919;border:0}"));
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // setText() emits textChanged too, so text written by follow() has to be held back here.
        if (!following_ && search_)
            search_->onEdited(text);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (search_)
            search_->activate();
    });
}

void DskSearchField::follow()
{
    if (!search_)
        return;
    following_ = true;
    // Equal text is left alone because setText() would move the cursor to the end and drop the
    // undo history while the user types.
    if (text() != search_->text())
        setText(search_->text());
    following_ = false;
    // Focus is taken away but not given: a search that is focused does not pull the focus into the
    // field. clearFocus() in turn reports the loss through focusOutEvent().
    if (hasFocus() && !search_->focused())
        clearFocus();
}

bool DskSearchField::event(QEvent *event)
{
    // Esc is the field's own key: it must not reach the shell's Esc binding first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, which then reaches
        // keyPressEvent().
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void DskSearchField::keyPressEvent(QKeyEvent *event)
{
    // The search sees each key press first and the line edit handles what it declines, so ordinary
    // typing depends on onKey() returning false.
    if (search_ && search_->onKey(event->key())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DskSearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (search_)
        search_->onFocus(true);
}

void DskSearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (search_)
        search_->onFocus(false);
}

DskSearchBox::DskSearchBox(DskShellSearch *search, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-search-fill"));
    setFixedHeight(32);
    auto *row = new QHBoxLayout(this);
    // The glyph occupies x 10 to 24; a left margin of 32 leaves 8 pixels between it and the text.
    row->setContentsMargins(32, 0, 10, 0);
    field_ = new DskSearchField(search, this);
    row->addWidget(field_, 1);
}

void DskSearchBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Moved in by half a pixel so that the one pixel border falls on whole pixels and stays inside
    // the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(box, Qt::white);
    painter.setPen(QColor::fromRgba(0xFFE3E3E3));
    painter.drawPath(box);
    paintDskGlyph(painter, DskGlyph::kSearch, QRectF(10, (height() - 14) / 2.0, 14, 14), QColor::fromRgba(0xFF9A9A9A));
}

} // namespace orvane
