/*
 * Shows the person selected on the radar with name and distance, and below them a friend mark, an
 * asked mark or the form for a friend request. What it shows comes from the shared `RadarState`:
 * `render` reads it, while typing and the button write back through `setMessage` and `apply`. The
 * card connects to no signal of the state, so whoever changes the state has to see that `render`
 * runs afterwards.
 */
#include "radar/radar_card.h"

#include "friends/friend_page_kit.h"
#include "radar/radar_state.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

RadarCard::RadarCard(const OvixTheme &theme, RadarState *state, QWidget *parent)
    : QWidget(parent), theme_(theme), state_(state)
{
    setObjectName(QStringLiteral("radar-card"));
    const SkinPalette &colours = theme.colours();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    name_ = friendLabel(theme, QString(), 17, colours.textPrimary, QStringLiteral("radar-card-name"));
    name_->setFont(theme.font(OvixTextRole::titleMedium));
    // The name's own width is ignored, so a long name cannot widen the card or push the distance
    // out.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    distance_ = friendLabel(theme, QString(), 13, colours.textSecondary, QStringLiteral("radar-distance"));
    head->addWidget(name_, 1);
    head->addWidget(distance_);
    column->addLayout(head);
    friend_ = friendLabel(theme, QStringLiteral("已是好友"), 14, colours.textSecondary, QStringLiteral("radar-friend"));
    column->addWidget(friend_);
    asked_ = friendLabel(theme, QStringLiteral("已申请"), 14, colours.textSecondary, QStringLiteral("radar-card-asked"));
    column->addWidget(asked_);

    form_ = new QWidget;
    auto *formLine = new QVBoxLayout(form_);
    formLine->setContentsMargins(0, 0, 0, 0);
    formLine->setSpacing(8);
    message_ = new QLineEdit;
    message_->setObjectName(QStringLiteral("radar-message"));
    message_->setPlaceholderText(QStringLiteral("附言（可选）"));
    message_->setAccessibleName(QStringLiteral("附言（可选）"));
    message_->setMinimumHeight(36);
    message_->setFont(theme.font(OvixTextRole::bodyMedium));
    formLine->addWidget(message_);
    apply_ = new OvixButton(theme, QStringLiteral("发送好友申请"), OvixButtonLook{OvixButtonVariant::filled});
    apply_->setKey(QStringLiteral("radar-apply"));
    formLine->addWidget(apply_, 0, Qt::AlignRight);
    column->addWidget(form_);

    // `textEdited` fires for the user's typing only, so the `setText` calls here and in `render`
    // do not come back into this handler.
    connect(message_, &QLineEdit::textEdited, this, [this](const QString &text) {
        state_->setMessage(text);
        // Typing stops at the limit: the field shows what the state kept.
        if (message_->text() != state_->message()) {
            // Read before `setText`, which moves the cursor to the end. If the state kept 10
            // characters, a cursor at 11 lands on 10 and one at 4 stays at 4.
            const int at = qMin(message_->cursorPosition(), int(state_->message().size()));
            message_->setText(state_->message());
            message_->setCursorPosition(at);
        }
    });
    // Reads the state at once, so `state` has to be usable by now. Without this call both marks
    // and the form would stand there together.
    render();
}

void RadarCard::render()
{
    const RadarDot *dot = state_->selectedDot();
    setVisible(dot != nullptr);
    // With nobody selected the old texts stay in the hidden labels; the next selection overwrites
    // them.
    if (!dot)
        return;
    const QString &accid = dot->person.accid;
    const QString name = radarPersonName(dot->person);
    name_->setText(name);
    name_->setAccessibleName(name);
    distance_->setText(QString::number(dot->person.distanceM) + QStringLiteral(" 米"));
    const bool isFriend = state_->isFriend(accid);
    // Friendship wins over a pending request, so exactly one of the two marks and the form is
    // visible.
    const bool asked = !isFriend && state_->isAsked(accid);
    friend_->setVisible(isFriend);
    asked_->setVisible(asked);
    form_->setVisible(!isFriend && !asked);
    // Set only when different, since setting the same text again would still throw the cursor to
    // the end during a refresh.
    if (message_->text() != state_->message())
        message_->setText(state_->message());
    const bool sending = state_->sending();
    const QString label = sending ? QStringLiteral("提交中") : QStringLiteral("发送好友申请");
    if (apply_->text() != label) {
        apply_->setText(label);
        apply_->setAccessibleName(label);
        // The two labels differ in width, so the layout has to ask for the button's size again.
        apply_->updateGeometry();
    }
    // While a request is being sent the action is empty, so a second click cannot send another.
    apply_->setAction(sending ? std::function<void()>() : [this] { state_->apply(); });
}

void RadarCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath card;
    // The 1 px outline is centred on its path. Half a pixel of inset keeps it inside the widget
    // and on whole pixels: on a card 300 wide the path runs from 0.5 to 299.5.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, theme_.colours().surface);
    painter.setPen(QPen(theme_.colours().outline, 1));
    painter.drawPath(card);
}

} // namespace orvane
