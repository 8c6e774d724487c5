/*
 * Gives the friends pages one way to push a page, open a chat, close themselves and show a short
 * message. Pushing and opening first try the function held in the screens and fall back to local
 * behaviour without one.
 */
#include "friends/friend_screens.h"

#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <chrono>

namespace orvane {
namespace {

// A coroutine with nothing to await, so that plain functions can return a finished task.
QCoro::Task<QVariant> friendPageNowhere()
{
    co_return QVariant();
}

QCoro::Task<void> friendChatNowhere()
{
    co_return;
}

} // namespace

QCoro::Task<QVariant> pushFriendPage(const FriendScreens &screens, QWidget *from, QWidget *page,
                                     const QString &name)
{
    if (screens.push)
        return screens.push(from, page, name);
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack) {
        // This function takes over the page, so with no stack to hold it the page is deleted here
        // and the caller must not use it again.
        delete page;
        return friendPageNowhere();
    }
    return stack->push(page, {name});
}

QCoro::Task<void> openChatFrom(const FriendScreens &screens, QWidget *from, ChatOpening opening)
{
    if (screens.openChat)
        return screens.openChat(from, std::move(opening));
    if (from)
        showFriendSnack(from, QStringLiteral("暂时无法打开会话"), screens.theme);
    return friendChatNowhere();
}

void closeFriendPage(QWidget *inside, const QVariant &result)
{
    PageRoute *route = PageRoute::of(inside);
    // Removes this very route, so pages above it on the stack are not closed in its place.
    if (route && route->stack())
        route->stack()->remove(route, result);
}

void showFriendSnack(QWidget *from, const QString &text, const OvixTheme &theme)
{
    if (QPointer<OvixToast> toast = showOvixToast(from, text, theme))
        toast->holdFor(std::chrono::seconds(4));
}

} // namespace orvane
