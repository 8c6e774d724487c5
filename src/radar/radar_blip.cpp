/*
 * Draws one person on the radar disc as a face in a translucent ring with an optional mark below,
 * and animates the coming and going. A single value from 0 to 1 drives the look: the animation
 * writes it into the graphics effect, which turns it into opacity and scale, and `setPresent`
 * reads it back to go on from where it stands. A new blip starts at 0, so after `setPerson` it
 * still needs `setPresent` to appear.
 */
#include "radar/radar_blip.h"

#include "friends/friend_page_kit.h"
#include "radar/radar_disc.h"
#include "radar/radar_state.h"
#include "ui/kit/avatar.h"
#include "ui/theme/ovix_motion.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace orvane {
namespace {

constexpr int kRadarBlipMs = 200;
constexpr int kRadarBlipFace = 36;
// `kHaloLeft` in the header is worked out from the same 44, so the two have to change together.
constexpr int kRadarBlipHalo = 44;
constexpr int kRadarMarkHeight = 14;

} // namespace

RadarHalo::RadarHalo(int side, const QString &key, QWidget *parent) : QWidget(parent)
{
    setObjectName(key);
    setFixedSize(side, side);
    // Clicks pass through the ring, and through the avatar below, to the blip, which handles the
    // tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Takes ownership by becoming the parent. The avatar has to be new and not null, as the one held
// until now is marked for deletion first.
void RadarHalo::setAvatar(OvixAvatar *avatar)
{
    if (avatar_)
        avatar_->deleteLater();
    avatar_ = avatar;
    avatar->setParent(this);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize hint = avatar->sizeHint();
    // Centres by the size hint: a 36 px avatar in a 44 px ring sits at (44 - 36) / 2 = 4 from the
    // left and top.
    avatar->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(), hint.height());
    avatar->show();
}

void RadarHalo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x40FFFFFF));
    painter.drawEllipse(QRectF(rect()));
}

void RadarBlipEffect::setValue(double value)
{
    if (value_ == value)
        return;
    value_ = value;
    // Fully there draws straight through, without the off-screen pass.
    setEnabled(value_ < 1);
    update();
}

void RadarBlipEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    // The pixmap counts device pixels, the painter logical ones: at a pixel ratio of 2, 128 pixels
    // cover 64 units.
    const QRectF bounds(QPointF(offset), QSizeF(source.size()) / source.devicePixelRatio());
    painter->save();
    painter->setOpacity(painter->opacity() * radarBlipOpacity(value_));
    const double scale = radarBlipScale(value_);
    // Moves the middle to the origin, scales and moves back, so the middle stays put: at scale 0.5
    // a span of 0 to 64 becomes 16 to 48.
    painter->translate(bounds.center());
    painter->scale(scale, scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(bounds.topLeft(), source);
    painter->restore();
}

RadarBlip::RadarBlip(const OvixTheme &theme, FriendFaces *faces, QWidget *parent)
    : QWidget(parent), theme_(theme), faces_(faces), effect_(new RadarBlipEffect(this)), motion_(new QVariantAnimation(this))
{
    setFixedSize(kWidth, kRadarBlipHalo + kRadarMarkHeight + 2);
    setCursor(Qt::PointingHandCursor);
    halo_ = new RadarHalo(kRadarBlipHalo, QString(), this);
    halo_->move(kHaloLeft, 0);
    mark_ = friendLabel(theme, QString(), 10, Qt::white);
    mark_->setParent(this);
    mark_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mark_->setGeometry(0, kRadarBlipHalo + 2, kWidth, kRadarMarkHeight);
    mark_->hide();
    // The effect's own default is 1, which would show the blip in full before its first animation.
    effect_->setValue(0);
    setGraphicsEffect(effect_);
    motion_->setDuration(kRadarBlipMs);
    motion_->setEasingCurve(ovixBezier(0.0, 0.0, 0.0, 1.0));
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { effect_->setValue(value.toDouble()); });
}

void RadarBlip::setPerson(const RadarPerson &person, RadarBlipMark mark)
{
    setObjectName(QStringLiteral("radar-blip-") + person.accid);
    halo_->setObjectName(QStringLiteral("radar-halo-") + person.accid);
    const QString name = radarPersonName(person);
    setAccessibleName(name);
    const QString letter = name.left(1);
    const std::optional<QString> face = radarAvatarUrl(person);
    // Names what the avatar is made from. While letter and address stay the same, a refresh keeps
    // the widget instead of building a new one.
    const QString made = letter + u'\n' + face.value_or(QString());
    if (made != madeFor_ || !halo_->avatar()) {
        madeFor_ = made;
        halo_->setAvatar(friendAvatar(theme_, kRadarBlipFace, letter, face, faces_, kRadarBlipFace / 2.0));
    }
    switch (mark) {
    case RadarBlipMark::friendMark:
        mark_->setObjectName(QString());
        mark_->setText(QStringLiteral("已是好友"));
        mark_->show();
        break;
    case RadarBlipMark::asked:
        mark_->setObjectName(QStringLiteral("radar-asked-") + person.accid);
        mark_->setText(QStringLiteral("已申请"));
        mark_->show();
        break;
    case RadarBlipMark::none:
        mark_->setObjectName(QString());
        mark_->hide();
        break;
    }
}

void RadarBlip::setPresent(bool present, bool reducedMotion)
{
    const double target = present ? 1.0 : 0.0;
    if (reducedMotion) {
        // A running animation would overwrite the value at its next step.
        motion_->stop();
        effect_->setValue(target);
        return;
    }
    // Already on the way there: starting over would stretch the animation with every repeated
    // call.
    if (motion_->state() == QAbstractAnimation::Running && motion_->endValue().toDouble() == target)
        return;
    if (motion_->state() != QAbstractAnimation::Running && effect_->value() == target)
        return;
    motion_->stop();
    // Starts from the current value, so a turn halfway does not jump: a blip leaving at 0.4 goes
    // from 0.4 back to 1.
    motion_->setStartValue(effect_->value());
    motion_->setEndValue(target);
    motion_->start();
}

void RadarBlip::placeBox(QPointF boxTopLeft)
{
    // The halo sits 10 px in from the widget's left edge and at its top, so a box at (100, 50)
    // puts the widget at (90, 50).
    move(qRound(boxTopLeft.x()) - kHaloLeft, qRound(boxTopLeft.y()));
}

void RadarBlip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_) {
        // Called through a copy, with no member touched afterwards, because the handler may
        // replace `tap_` or delete this blip.
        const auto tap = tap_;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace orvane
