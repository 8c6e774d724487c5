/*
 * Puts a chat page on the page stack that a widget belongs to and waits there until the push
 * completes. An event filter on the page turns Esc into a request to that stack to go back.
 */
#include "phone/plus/phone_chat_push.h"

#include "chat/screens/chat_page.h"
#include "ui/nav/page_stack.h"

#include <QKeyEvent>

namespace orvane {

namespace {

// Pops the page it watches when an Esc press reaches it (its children let it through).
class PhoneEscapeGoesBack final : public QObject
{
public:
    // The page is also the filter's parent, so the filter is deleted with it and page_ needs no
    // guard.
    explicit PhoneEscapeGoesBack(QWidget *page) : QObject(page), page_(page) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == page_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (PageStack *own = PageStack::of(page_))
                own->maybePop();
            // Esc is consumed even when there is no stack or maybePop() declines, so it does not
            // travel on to the page's parents.
            return true;
        }
        return false;
    }

private:
    QWidget *page_;
};

} // namespace

QCoro::Task<void> pushPhoneChat(QWidget *from, ChatPageParams params, OvixTheme theme,
                                std::shared_ptr<ChatRunServices> run)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return;
    ChatPageServices services;
    services.run = std::move(run);
    auto *page = new ChatPage(std::move(params), std::move(theme), std::move(services));
    page->setObjectName(QStringLiteral("phoneChatPage"));
    page->installEventFilter(new PhoneEscapeGoesBack(page));
    co_await stack->push(page, {QStringLiteral("chat")});
}

} // namespace orvane
