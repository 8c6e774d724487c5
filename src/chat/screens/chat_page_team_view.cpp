/*
 * Builds the modal card that shows a team announcement and decides how it is sized and closed. The
 * constructor fills the card supplied by the scrim base class and keeps the body label, because
 * fitCard measures that label's wrapped text to choose the card's height. The button, a press
 * outside the card and Esc all end in finish(), so there is a single way out.
 */
#include "chat/screens/chat_page_team_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
ChatAnnouncementDialog::ChatAnnouncementDialog(const QString &text, const OvixTheme &theme, QWidget *over)
    : OvixScrimDialog(over, QColor(0, 0, 0, 96), theme.colours().surface, theme.colours().outline, kCornerRadius),
      theme_(theme)
{
    setObjectName(QStringLiteral("teamAnnouncementDialog"));
    setAccessibleName(QStringLiteral("群公告"));
    setFocusPolicy(Qt::StrongFocus);
    const SkinPalette &colours = theme_.colours();

    QWidget *surface = card();
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("群公告"), surface);
    title->setObjectName(QStringLiteral("teamAnnouncementTitle"));
    title->setFont(theme_.font(OvixTextRole::titleMedium));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, colours.textPrimary);
    title->setPalette(titlePalette);
    column->addWidget(title);

    auto *scroll = new QScrollArea(surface);
    scroll->setObjectName(QStringLiteral("teamAnnouncementBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, so with the horizontal bar off long lines wrap and
    // only vertical scrolling remains.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    body_ = new QLabel(text, scroll);
    body_->setObjectName(QStringLiteral("teamAnnouncementText"));
    // Written by a team's owner: shown as it is, never as markup.
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setFont(theme_.font(OvixTextRole::bodyMedium));
    QPalette bodyPalette = body_->palette();
    bodyPalette.setColor(QPalette::WindowText, colours.textSecondary);
    body_->setPalette(bodyPalette);
    scroll->setWidget(body_);
    column->addWidget(scroll, 1);

    auto *ack = new QPushButton(QStringLiteral("知道了"), surface);
    ack->setObjectName(QStringLiteral("teamAnnouncementAck"));
    ack->setAccessibleName(QStringLiteral("知道了"));
    ack->setFlat(true);
    ack->setCursor(Qt::PointingHandCursor);
    ack->setFont(theme_.font(OvixTextRole::labelLarge));
    QPalette ackPalette = ack->palette();
    ackPalette.setColor(QPalette::ButtonText, colours.accentText);
    ack->setPalette(ackPalette);
    column->addWidget(ack, 0, Qt::AlignRight);
    connect(ack, &QPushButton::clicked, this, &ChatAnnouncementDialog::finish);

    // fitCard dereferences body_, so the label has to exist before the card is sized. Focus goes
    // to the dialog itself so that Esc reaches keyPressEvent.
    present();
    setFocus();
}

// Works out a fixed card size from the size of the area it covers. For 1000 by 800 the width is
// clamped from 952 to 420 and the text may take 400 - 120 = 280, so the card is at most 400 high.
// For a height of 300 the floor of 60 wins over 150 - 120 = 30, and the card may reach 180, more
// than half.
void ChatAnnouncementDialog::fitCard(QSize over)
{
    const int width = std::clamp(over.width() - 48, 200, 420);
    card()->setFixedWidth(width);
    // The text scrolls once the card would pass half the window's height.
    const int chrome = 18 + 14 + 12 * 2 + 28 + 36;
    // The 40 is the column's left and right margins of 20 each. It must change with them, or the
    // text is measured at the wrong width.
    const int textHeight = body_->heightForWidth(width - 40);
    const int maxText = std::max(60, over.height() / 2 - chrome);
    const int height = chrome + std::min(std::max(textHeight, 20), maxText);
    card()->setFixedHeight(height);
}

void ChatAnnouncementDialog::mousePressEvent(QMouseEvent *event)
{
    // A press that a child widget leaves unhandled also arrives here, with its position mapped to
    // the dialog. The geometry test keeps such a press from closing the card.
    if (!card()->geometry().contains(event->position().toPoint()))
        finish();
}

void ChatAnnouncementDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane

#include "moc_chat_page_team_view.cpp"
