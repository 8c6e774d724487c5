/*
 * Keeps one refusing pop guard on the stack's top route while locked. Lock changes, top changes
 * and attaching all end in sync(), which compares the route that should carry the guard with the
 * one that does and moves it if they differ.
 */
#include "lumet/lumet_back_guard.h"

namespace orvane {

LumetBackGuard::LumetBackGuard(QObject *parent) : QObject(parent) {}

LumetBackGuard::~LumetBackGuard()
{
    if (registered_)
        registered_->removePopGuard(entry_);
    if (stack_)
        stack_->removeObserver(this);
}

void LumetBackGuard::attach(PageStack *stack)
{
    if (stack_ == stack)
        return;
    if (stack_)
        stack_->removeObserver(this);
    stack_ = stack;
    top_ = stack ? stack->top() : nullptr;
    if (stack)
        stack->addObserver(this);
    sync();
}

void LumetBackGuard::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    sync();
}

void LumetBackGuard::didChangeTop(PageRoute *top, PageRoute *)
{
    top_ = top;
    sync();
}

void LumetBackGuard::sync()
{
    // Pages and popups alike: while locked nothing on top may be left by back.
    PageRoute *target = locked_ && top_ && top_->isActive() ? top_.data() : nullptr;
    // Returning early keeps a single guard per route, because entry_ can remember only one id.
    if (target == registered_.data())
        return;
    if (registered_)
        registered_->removePopGuard(entry_);
    registered_ = target;
    entry_ = target ? target->addPopGuard([] { return false; }) : 0;
}

} // namespace orvane

#include "moc_lumet_back_guard.cpp"
