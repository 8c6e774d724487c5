#pragma once

#include "core/records/auth_records.h"
#include "friends/friend_faces.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace orvane {

class CoreClient;
class PageStack;

// A page pushed over the whole window on the desktop: framed at a readable width, and above
// the card dialogs, which lie over the window beside its page stack (a tags page opened from
// a card dialog would otherwise open under it). It covers what the stack covers and follows
// its size; Esc goes back, ahead of the window's own Esc binding.
class DskFramedPageHost final : public QWidget
{
public:
    DskFramedPageHost(PageStack *stack, QWidget *page);

    QWidget *page() const { return page_; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    // Held as a widget: the stack's own type is gone while it is being destroyed, and its last
    // events (the leave sent from ~QWidget) still reach the filter.
    QPointer<QWidget> stack_;
    QWidget *page_;
};

// Pushes `page` framed over the window of `from` and gives the result it closes with; an empty
// result (and the page dropped) when `from` is in no window with a page stack.
QCoro::Task<QVariant> dskPushFramedPage(QWidget *from, QWidget *page, QString name);

// Closes every page pushed above the page that holds `inside` (the shell), topmost first.
void dskCloseFramedPagesAbove(QWidget *inside);

// The avatar pictures of the friends screens: the desktop's process-wide picture cache.
class DskFriendFaces final : public FriendFaces
{
public:
    // Process-wide because the cache it forwards is.
    static DskFriendFaces &instance();
    std::optional<QPixmap> picture(const QString &url) override;

private:
    DskFriendFaces();
};

// The friends screens over a session on the desktop: light, framed pages, the directory's
// collation of the language chosen, pictures from the desktop cache.
FriendScreens dskFriendScreens(std::shared_ptr<CoreClient> core, SessionInfo session);

} // namespace orvane
