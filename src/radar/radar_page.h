#pragma once

#include "core/base/time_source.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_motion.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>
#include <functional>

class QLabel;

namespace orvane {

class AppVisibility;
class OvixButton;
class RadarCard;
class RadarDiscView;
class RadarState;
struct ChatLocation;

struct RadarPageInputs
{
    FriendScreens screens;
    // One position; locateCurrentPosition when none.
    std::function<QCoro::Task<ChatLocation>()> locate;
    // The system's when none.
    TimerSource *timers = nullptr;
    // Whether the program is in front; the process's when none.
    AppVisibility *visibility = nullptr;
    // Whether motion plays; the dialog-motion preference when none. Off stands for reduced
    // motion: the blips stop floating and appear at once.
    OvixMotionGate motion;
};

// "雷达加朋友": the people near the user who have the radar open too, as blips on a turning
// disc, with a card to send the selected one a friend request. It queries only while it is
// open and the program is in front, and withdraws the user's presence when either ends.
class RadarPage final : public OvixScaffold
{
public:
    explicit RadarPage(RadarPageInputs inputs, QWidget *parent = nullptr);
    ~RadarPage() override;

    RadarState *state() const { return state_; }
    RadarDiscView *disc() const { return disc_; }
    RadarCard *card() const { return card_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void followMotion();

    RadarPageInputs inputs_;
    RadarState *state_;
    QLabel *count_;
    QWidget *locating_;
    RadarDiscView *disc_;
    QLabel *empty_;
    QWidget *failed_;
    RadarCard *card_;
    // The dialog-motion switch of the window the page shows in, and the link to its changes.
    QPointer<QObject> motionStore_;
    QMetaObject::Connection motionLink_;
};

// Pushes the radar over the screen that holds `from`.
void openRadarPage(const FriendScreens &screens, QWidget *from);

} // namespace orvane
