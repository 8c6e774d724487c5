/*
 * Shows the disc as a widget: it paints the background itself and keeps one child widget per dot,
 * plus one for the user in the middle. Two endless animations drive it: the sweep value only asks
 * for a repaint, the float value only moves the blips. setDots matches the blips to the state's
 * dots by accid and recomputes the offsets, which placeBlips then reads on each float step.
 */
#include "radar/radar_disc_view.h"

#include "friends/friend_page_kit.h"
#include "radar/radar_blip.h"
#include "radar/radar_disc.h"
#include "ui/kit/avatar.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvane {
namespace {

constexpr int kRadarMeFace = 44;
constexpr int kRadarMeHalo = 52;

// A value running from 0 to 1 over and over; the loop count of -1 means it goes on until stopped.
// The owner deletes it.
QVariantAnimation *radarLoop(QObject *owner, int duration)
{
    auto *loop = new QVariantAnimation(owner);
    loop->setStartValue(0.0);
    loop->setEndValue(1.0);
    loop->setDuration(duration);
    loop->setLoopCount(-1);
    return loop;
}

} // namespace

RadarDiscView::RadarDiscView(const OvixTheme &theme, FriendFaces *faces, QWidget *parent)
    : QWidget(parent), theme_(theme), faces_(faces), sweepMotion_(radarLoop(this, kRadarSweepMs)),
      floatMotion_(radarLoop(this, kRadarFloatMs))
{
    setObjectName(QStringLiteral("radar-disc"));
    setAccessibleName(QStringLiteral("雷达"));
    setFixedSize(kRadarDiscSide, kRadarDiscSide);
    meHalo_ = new RadarHalo(kRadarMeHalo, QStringLiteral("radar-halo-me"), this);
    meHalo_->move((kRadarDiscSide - kRadarMeHalo) / 2, (kRadarDiscSide - kRadarMeHalo) / 2);
    setMe(QStringLiteral("我"), std::nullopt);
    connect(sweepMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        sweep_ = value.toDouble();
        update();
    });
    connect(floatMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        float_ = value.toDouble();
        placeBlips();
    });
    sweepMotion_->start();
    // The flag is false already; the call is here to start the float loop.
    setReducedMotion(false);
}

void RadarDiscView::setMe(const QString &letter, const std::optional<QString> &face)
{
    // The letter and the address together tell whether the avatar must be rebuilt. The page calls
    // this on each render, so an unchanged pair returns before a new widget is made.
    const QString made = letter + u'\n' + face.value_or(QString());
    if (made == meMadeFor_)
        return;
    meMadeFor_ = made;
    OvixAvatar *avatar = friendAvatar(theme_, kRadarMeFace, letter, face, faces_, kRadarMeFace / 2.0);
    avatar->setObjectName(QStringLiteral("radar-me"));
    meHalo_->setAvatar(avatar);
}

void RadarDiscView::setDots(const RadarState &state, std::function<void(const QString &accid)> select)
{
    QList<RadarBlipRecord> records;
    QHash<QString, RadarBlip *> kept;
    for (const RadarDot &dot : state.dots()) {
        const QString &accid = dot.person.accid;
        records.append(RadarBlipRecord{accid, dot.person.distanceM});
        // Taking the blip out of blips_ leaves behind just those that no dot claims, which are
        // deleted after the loop. A person who stays keeps the same widget.
        RadarBlip *blip = blips_.take(accid);
        if (!blip) {
            blip = new RadarBlip(theme_, faces_, this);
            blip->show();
        }
        const RadarBlipMark mark = state.isFriend(accid) ? RadarBlipMark::friendMark
                                   : state.isAsked(accid) ? RadarBlipMark::asked
                                                          : RadarBlipMark::none;
        blip->setPerson(dot.person, mark);
        // Both values are captured as copies, because accid refers to a dot of the state that may
        // be gone by the time of the tap.
        blip->setOnTap([select, accid] {
            if (select)
                select(accid);
        });
        blip->setPresent(!dot.leaving, reduced_);
        kept.insert(accid, blip);
    }
    // Dots the state removed have finished leaving.
    for (RadarBlip *gone : std::as_const(blips_))
        delete gone;
    blips_ = std::move(kept);
    // Leaving dots are among the records too, so they still hold their spot while they go.
    offsets_ = radarBlipOffsets(records);
    placeBlips();
}

void RadarDiscView::setReducedMotion(bool reduced)
{
    reduced_ = reduced;
    if (reduced) {
        floatMotion_->stop();
        // Stopping the loop leaves the blips where its last step put them, so they are moved to
        // the resting place here. The sweep keeps turning.
        float_ = 0;
        placeBlips();
    } else if (floatMotion_->state() != QAbstractAnimation::Running) {
        floatMotion_->start();
    }
}

void RadarDiscView::placeBlips()
{
    for (auto it = blips_.cbegin(); it != blips_.cend(); ++it) {
        const QPointF offset = offsets_.value(it.key(), QPointF(0, 0));
        const double phase = radarBlipPhase(float_, radarSeed(it.key()), reduced_);
        it.value()->placeBox(radarBlipBoxTopLeft(offset, phase));
    }
}

void RadarDiscView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RadarDiscPainter::paint(painter, size(), sweep_);
}

} // namespace orvane
