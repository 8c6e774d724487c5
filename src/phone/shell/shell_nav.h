#pragma once

#include "phone/shell/shell_rules.h"

#include <QObject>
#include <optional>

namespace orvane {

// Which face of the phone home is in front and how it got there. A swipe stays "from" its
// face until the pager says it ended (finishSwipe); meanwhile the shell is busy and the
// entering and leaving of the hidden faces do nothing. Tab taps show their face at once, even
// during a swipe.
class ShellNav final : public QObject
{
    Q_OBJECT
public:
    explicit ShellNav(QObject *parent = nullptr) : QObject(parent) {}

    ShellFace face() const { return face_; }
    SearchHiddenOrigin searchOrigin() const { return origin_; }
    std::optional<ShellFace> faceBeforeSearch() const { return beforeSearch_; }
    std::optional<ShellFace> swipeFrom() const { return swipeFrom_; }
    int swipeDirection() const { return direction_; }
    bool busy() const { return swipeFrom_.has_value(); }

    // To the ring neighbour in direction +1 or -1; nothing while busy.
    void swipeBy(int direction);
    // The slide of the running swipe ended (at once when motion is reduced).
    void finishSwipe();
    // Shows the face without a slide; a running swipe is cut short.
    void showDirect(ShellFace face);

    void enterHidden();
    void leaveHidden();
    void enterSearch();
    void leaveSearch();
    // A tap on tab 0 to 3 of the bottom bar.
    void tapTab(int tab);

Q_SIGNALS:
    // The face changed; `direction` is the swipe's (+1 or -1), 0 for a direct change.
    void faceChanged(orvane::ShellFace from, orvane::ShellFace to, int direction);
    // A running swipe was cut short or ended.
    void swipeEnded();

private:
    ShellFace face_ = ShellFace::chats;
    SearchHiddenOrigin origin_ = SearchHiddenOrigin::me;
    std::optional<ShellFace> beforeSearch_;
    std::optional<ShellFace> swipeFrom_;
    int direction_ = 1;
};

} // namespace orvane
