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
namespace {

// The card paints its own rounded fill, so the veil's corners show around it.
class ChatAnnouncementCard : public QWidget
{
public:
    ChatAnnouncementCard(QColor fill, QColor outline, QWidget *parent)
        : QWidget(parent), fill_(fill), outline_(outline)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), ChatAnnouncementDialog::kCornerRadius,
                            ChatAnnouncementDialog::kCornerRadius);
        painter.fillPath(path, fill_);
        painter.setPen(QPen(outline_, 1));
        painter.drawPath(path);
    }

private:
    QColor fill_;
    QColor outline_;
};

} // namespace

ChatAnnouncementDialog::ChatAnnouncementDialog(const QString &text, const OvixTheme &theme, QWidget *over)
    : QWidget(over), theme_(theme)
{
    setObjectName(QStringLiteral("teamAnnouncementDialog"));
    setAccessibleName(QStringLiteral("群公告"));
    setFocusPolicy(Qt::StrongFocus);
    const SkinPalette &colours = theme_.colours();

    card_ = new ChatAnnouncementCard(colours.surface, colours.outline, this);
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("群公告"), card_);
    title->setObjectName(QStringLiteral("teamAnnouncementTitle"));
    title->setFont(theme_.font(OvixTextRole::titleMedium));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, colours.textPrimary);
    title->setPalette(titlePalette);
    column->addWidget(title);

    auto *scroll = new QScrollArea(card_);
    scroll->setObjectName(QStringLiteral("teamAnnouncementBody"));
    scroll->setFrameShape(QFrame::NoFrame);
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

    auto *ack = new QPushButton(QStringLiteral("知道了"), card_);
    ack->setObjectName(QStringLiteral("teamAnnouncementAck"));
    ack->setAccessibleName(QStringLiteral("知道了"));
    ack->setFlat(true);
    ack->setCursor(Qt::PointingHandCursor);
    ack->setFont(theme_.font(OvixTextRole::labelLarge));
    QPalette ackPalette = ack->palette();
    ackPalette.setColor(QPalette::ButtonText, colours.accentText);
    ack->setPalette(ackPalette);
    column->addWidget(ack, 0, Qt::AlignRight);
    connect(ack, &QPushButton::clicked, this, &ChatAnnouncementDialog::dismiss);

    over->installEventFilter(this);
    fit();
    show();
    raise();
    setFocus();
}

void ChatAnnouncementDialog::dismiss()
{
    if (dismissed_)
        return;
    dismissed_ = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

bool ChatAnnouncementDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void ChatAnnouncementDialog::fit()
{
    QWidget *over = parentWidget();
    setGeometry(over->rect());
    const int width = std::clamp(over->width() - 48, 200, 420);
    card_->setFixedWidth(width);
    // The text scrolls once the card would pass half the window's height.
    const int chrome = 18 + 14 + 12 * 2 + 28 + 36;
    const int textHeight = body_->heightForWidth(width - 40);
    const int maxText = std::max(60, over->height() / 2 - chrome);
    const int height = chrome + std::min(std::max(textHeight, 20), maxText);
    card_->setFixedHeight(height);
    card_->move((over->width() - width) / 2, (over->height() - height) / 2);
}

void ChatAnnouncementDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A dim over the page whatever the skin, so the card stands out on a light page too.
    painter.fillRect(rect(), QColor(0, 0, 0, 96));
}

void ChatAnnouncementDialog::mousePressEvent(QMouseEvent *event)
{
    if (!card_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ChatAnnouncementDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
