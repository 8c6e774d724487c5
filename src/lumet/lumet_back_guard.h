#pragma once

#include "ui/nav/page_stack.h"

#include <QObject>
#include <QPointer>

namespace orvane {

// Stops back navigation while the lock shows: while locked, the stack's top route carries a
// pop guard that always refuses, moved to every new top route. One per window; the lock
// overlay sets `locked`.
class LumetBackGuard : public QObject, public NavigatorObserver
{
    Q_OBJECT

public:
    explicit LumetBackGuard(QObject *parent = nullptr);
    ~LumetBackGuard() override;

    // Observes the stack from now on and starts from its current top route.
    void attach(PageStack *stack);

    bool locked() const { return locked_; }
    void setLocked(bool locked);

    PageRoute *topRoute() const { return top_; }
    // The route that carries the refusing guard now, if any.
    PageRoute *registeredRoute() const { return registered_; }

    void didChangeTop(PageRoute *top, PageRoute *previousTop) override;

private:
    void sync();

    QPointer<PageStack> stack_;
    QPointer<PageRoute> top_;
    QPointer<PageRoute> registered_;
    int entry_ = 0; // the guard id on registered_
    bool locked_ = false;
};

} // namespace orvane
