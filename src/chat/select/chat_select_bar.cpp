/*
 * Draws the strip shown during a pick and turns its clicks into requests. The owner pushes the
 * whole state in through render(), and a click only goes out as a signal, so the count and labels
 * change when the owner renders again. The flag kept from the last render() decides which way the
 * toggle button asks.
 */
#include "chat/select/chat_select_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace orvane {
namespace {

QPushButton *chatSelectBarButton(const QString &key, const OvixTheme &theme, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme.font(OvixTextRole::bodyLarge));
    button->setMinimumWidth(64);
    button->setFixedHeight(36);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, theme.colours().accentText);
    // The line above sets the colour for all colour groups, so the disabled one must follow it or
    // it would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.colours().textHint);
    button->setPalette(palette);
    return button;
}

} // namespace

ChatSelectBar::ChatSelectBar(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("chatSelectBar"));
    setAccessibleName(QStringLiteral("多选"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The one-pixel bottom margin keeps the children off the divider that paintEvent draws there.
    row->setContentsMargins(8, 0, 8, 1);
    row->setSpacing(8);
    cancel_ = chatSelectBarButton(QStringLiteral("chatSelectCancel"), theme_, this);
    cancel_->setText(QStringLiteral("取消"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("chatSelectCount"));
    count_->setTextFormat(Qt::PlainText);
    count_->setAlignment(Qt::AlignCenter);
    count_->setFont(theme_.font(OvixTextRole::titleMedium));
    QPalette countPalette = count_->palette();
    countPalette.setColor(QPalette::WindowText, theme_.colours().textPrimary);
    count_->setPalette(countPalette);
    all_ = chatSelectBarButton(QStringLiteral("chatSelectAll"), theme_, this);
    row->addWidget(cancel_);
    row->addWidget(count_, 1);
    row->addWidget(all_);
    connect(cancel_, &QPushButton::clicked, this, &ChatSelectBar::cancelRequested);
    // The flag is read at click time: with everything picked the click asks for none (false),
    // otherwise for all (true).
    connect(all_, &QPushButton::clicked, this, [this] { Q_EMIT selectAllRequested(!everything_); });
    // Starts with nothing to pick: the toggle is disabled, cancel stays usable.
    render(0, false, false, false);
}

void ChatSelectBar::render(int count, bool all, bool any, bool busy)
{
    everything_ = all;
    count_->setText(QStringLiteral("已选 %1 条").arg(count));
    all_->setText(all ? QStringLiteral("全不选") : QStringLiteral("全选"));
    all_->setAccessibleName(all_->text());
    all_->setEnabled(any && !busy);
    cancel_->setEnabled(!busy);
}

void ChatSelectBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme_.colours().barBg);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme_.colours().divider);
}

} // namespace orvane

#include "moc_chat_select_bar.cpp"
