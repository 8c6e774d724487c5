#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane {

class PageStack;

enum class RouteKind {
    Page,  // takes the whole stack; the page below it is hidden
    Popup, // a dialog, menu or sheet over the page below, which stays visible
};

struct RouteOptions
{
    QString name;
    RouteKind kind = RouteKind::Page;
};

// One entry of a window's page stack. Pages learn what happens to them from its signals.
class PageRoute : public QObject
{
    Q_OBJECT

public:
    using PopGuard = std::function<bool()>;

    const QString &name() const { return options_.name; }
    RouteKind kind() const { return options_.kind; }
    bool isPopup() const { return options_.kind == RouteKind::Popup; }
    QWidget *page() const { return page_; }
    PageStack *stack() const { return stack_; }
    bool isCurrent() const;
    bool isActive() const { return active_; }

    // A guard is asked before a back action pops this route; any guard answering false keeps
    // the route. An explicit pop is never asked.
    int addPopGuard(PopGuard guard);
    void removePopGuard(int id);
    bool mayPop() const;

    // The route that holds `inside`, the nearest one above it.
    static PageRoute *of(const QWidget *inside);

Q_SIGNALS:
    void shown();     // pushed and on top
    void covered();   // another route was pushed above it
    void uncovered(); // the route above it went away
    // Taken off the stack with this result; an invalid result when it was left by back or
    // went away with its stack.
    void popped(const QVariant &result);

private:
    friend class PageStack;
    PageRoute(PageStack *stack, QWidget *page, RouteOptions options);

    PageStack *stack_;
    QPointer<QWidget> page_;
    RouteOptions options_;
    bool active_ = true;
    int nextGuard_ = 0;
    std::vector<std::pair<int, PopGuard>> guards_;
};

// Told of every change of a stack's routes, in the order they were added.
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;
    // `previous` is the route that was on top before; none for the first route of the stack.
    virtual void didPush(PageRoute *route, PageRoute *previous);
    // `previous` is the route on top after the pop.
    virtual void didPop(PageRoute *route, PageRoute *previous);
    // A route taken away from below the top.
    virtual void didRemove(PageRoute *route, PageRoute *previous);
    // After every change that gives the stack another top route.
    virtual void didChangeTop(PageRoute *top, PageRoute *previousTop);
};

// The navigation of one window: full pages stacked over each other, popups laid over the page
// beneath them. Each window owns its own stack; nothing here is process-wide.
class PageStack : public QWidget
{
    Q_OBJECT

public:
    enum class BackResult {
        Popped,
        Refused,      // a guard of the top route kept it
        NothingToPop, // only the first route is left
    };

    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // Pushes `page` and completes with the result it is popped with. A page route's widget is
    // taken into the stack; a popup's widget is laid over the stack unless it already has a
    // parent that places it. The widget is deleted when its route goes.
    QCoro::Task<QVariant> push(QWidget *page, RouteOptions options = {});
    // The same, without waiting for the result.
    PageRoute *open(QWidget *page, RouteOptions options = {});
    // Makes `page` the only route, dropping all others (the first route of a window is never a
    // page change for the observers: it has no previous route).
    PageRoute *setRoot(QWidget *page, RouteOptions options = {});

    // Pops the top route with the result, guards unasked; never the first route.
    bool pop(QVariant result = {});
    // Takes `route` off the stack wherever it is (a popup closing itself).
    void remove(PageRoute *route, QVariant result = {});
    // Back (Esc, a back button): pops the top route unless a guard keeps it.
    BackResult maybePop();
    bool canPop() const { return routes_.size() > 1; }

    PageRoute *top() const { return routes_.empty() ? nullptr : routes_.back(); }
    const std::vector<PageRoute *> &routes() const { return routes_; }
    int depth() const { return int(routes_.size()); }

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // Esc that no widget of the window took pops the top route as back does (its guards asked).
    // For windows whose pages have no Esc of their own: the phone face and the legacy window.
    void setBackOnEscape(bool on);
    bool backOnEscape() const { return backOnEscape_; }

    // The stack nearest above `inside` (a page of it, or anything placed over it).
    static PageStack *of(const QWidget *inside);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchWindow();

    void take(PageRoute *route, const QVariant &result, bool notify);
    void showTopPages();
    void layOut(PageRoute *route);

    std::vector<PageRoute *> routes_;
    std::vector<NavigatorObserver *> observers_;
    bool backOnEscape_ = false;
    QPointer<QWidget> escapeWindow_;
};

} // namespace orvane
