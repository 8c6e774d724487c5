#include "desktop/shell/dsk_search_box.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/shell/dsk_shell_glyph.h"
#include "desktop/shell/dsk_shell_state.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

DskSearchField::DskSearchField(DskDesktopShellState *state, QWidget *parent) : QLineEdit(parent), state_(state)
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
        if (!following_ && state_)
            state_->onSearchEdited(text);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (state_)
            state_->activateSearch();
    });
}

void DskSearchField::follow()
{
    if (!state_)
        return;
    following_ = true;
    if (text() != state_->searchText())
        setText(state_->searchText());
    following_ = false;
    if (hasFocus() && !state_->searchFocused())
        clearFocus();
}

bool DskSearchField::event(QEvent *event)
{
    // Esc is the field's own key: it must not reach the shell's Esc binding first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void DskSearchField::keyPressEvent(QKeyEvent *event)
{
    if (state_ && state_->onSearchKey(event->key())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DskSearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (state_)
        state_->onSearchFocus(true);
}

void DskSearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (state_)
        state_->onSearchFocus(false);
}

DskSearchBox::DskSearchBox(DskDesktopShellState *state, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-search-fill"));
    setFixedHeight(32);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(32, 0, 10, 0);
    field_ = new DskSearchField(state, this);
    row->addWidget(field_, 1);
}

void DskSearchBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(box, Qt::white);
    painter.setPen(QColor::fromRgba(0xFFE3E3E3));
    painter.drawPath(box);
    paintDskGlyph(painter, DskGlyph::kSearch, QRectF(10, (height() - 14) / 2.0, 14, 14), QColor::fromRgba(0xFF9A9A9A));
}

} // namespace orvane
