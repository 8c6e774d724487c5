#pragma once

#include "im/session/chatting_account.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace orvane {

class PageRoute;

// The chat page's part in telling the native host which conversation is open: the page holds
// its conversation while it is the current screen (its route on top and the page in view)
// and releases it when covered, out of view or gone. Whether the application is in the
// foreground is the sync's concern; the page only passes it on.
class ChattingRouteHold : public QObject
{
public:
    using WatchSource = std::function<std::optional<ChattingWatch>()>;

    ChattingRouteHold(ChattingAccountSync &sync, WatchSource currentWatch, QObject *parent = nullptr);
    ~ChattingRouteHold() override;

    // The page is up: from now on it holds whenever it is current.
    void start();
    // The route the page sits in, when it is a new one: its events are followed from now on.
    // Subscribing counts as the route being shown, if it is on top.
    void attach(PageRoute *route);
    // The page itself went out of view or came back (a stage swapping pages, a hidden window).
    void setInView(bool inView);
    void setForeground(bool foreground);
    // Unsubscribes and releases; later events change nothing.
    void dispose();

    // Whether this page is the one the sync holds for.
    bool holding() const { return sync_.holder() == this; }
    PageRoute *route() const;

private:
    void setRouteCurrent(bool current);
    void update();

    ChattingAccountSync &sync_;
    WatchSource currentWatch_;
    QPointer<PageRoute> route_;
    QList<QMetaObject::Connection> routeWires_;
    bool started_ = false;
    bool disposed_ = false;
    bool routeCurrent_ = true;
    bool inView_ = true;
};

} // namespace orvane
