/*
 * Keeps the face in front and the state of a running swipe. A slide begins in swipeBy, which
 * records the face being left and so makes the shell busy, and ends in finishSwipe. Direct changes
 * go through showDirect, which ends a running slide first.
 */
#include "phone/shell/shell_nav.h"

namespace orvane {

void ShellNav::swipeBy(int direction)
{
    if (busy() || (direction != 1 && direction != -1))
        return;
    const ShellFace from = face_;
    const ShellFace target = shellFaceNeighbour(from, direction);
    // Search reached by swiping has no face to return to, so an older one is dropped. leaveSearch
    // then swipes -1 to me, even if the ring was entered backwards from hiddenChats.
    if (target == ShellFace::hiddenSearch) {
        origin_ = SearchHiddenOrigin::me;
        beforeSearch_.reset();
    }
    swipeFrom_ = from;
    direction_ = direction;
    // Set before the signal, so listeners that read face() see the new one.
    face_ = target;
    Q_EMIT faceChanged(from, target, direction);
}

void ShellNav::finishSwipe()
{
    if (!swipeFrom_)
        return;
    swipeFrom_.reset();
    Q_EMIT swipeEnded();
}

void ShellNav::showDirect(ShellFace face)
{
    // Must come first: listeners get swipeEnded before faceChanged, and the shell is no longer
    // busy by then.
    finishSwipe();
    const ShellFace from = face_;
    face_ = face;
    if (from != face)
        Q_EMIT faceChanged(from, face, 0);
}

void ShellNav::enterHidden()
{
    if (face_ != ShellFace::hiddenChats && !busy())
        showDirect(ShellFace::hiddenChats);
}

void ShellNav::leaveHidden()
{
    if (face_ == ShellFace::hiddenChats && !busy())
        swipeBy(1);
}

void ShellNav::enterSearch()
{
    if (face_ == ShellFace::hiddenSearch || busy())
        return;
    origin_ = SearchHiddenOrigin::magnifier;
    beforeSearch_ = face_;
    showDirect(ShellFace::hiddenSearch);
}

void ShellNav::leaveSearch()
{
    if (face_ != ShellFace::hiddenSearch || busy())
        return;
    if (origin_ == SearchHiddenOrigin::magnifier) {
        const ShellFace back = beforeSearch_.value_or(ShellFace::chats);
        beforeSearch_.reset();
        showDirect(back);
    } else {
        swipeBy(-1);
    }
}

void ShellNav::tapTab(int tab)
{
    switch (tab) {
    case 0:
        if (face_ == ShellFace::hiddenChats)
            leaveHidden();
        else if (face_ != ShellFace::chats)
            showDirect(ShellFace::chats);
        break;
    case 1: showDirect(ShellFace::contacts); break;
    case 2: showDirect(ShellFace::social); break;
    case 3:
        if (face_ == ShellFace::hiddenSearch)
            leaveSearch();
        else if (face_ != ShellFace::me)
            showDirect(ShellFace::me);
        break;
    default: break;
    }
}

} // namespace orvane

#include "moc_shell_nav.cpp"
