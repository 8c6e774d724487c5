#include "update/hosts/open_update_page.h"

#include "ui/nav/page_stack.h"
#include "update/hosts/about_page.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"

#include <QPointer>

namespace orvane {

QCoro::Task<void> openUpdatePage(QWidget *context)
{
    if (UpdateController *controller = UpdateScope::maybeOf(context);
        controller && controller->urgency() == UpdateUrgency::Required)
        co_return;
    PageStack *stack = PageStack::of(context);
    if (!stack)
        co_return;
    auto *page = new AboutPage;
    QCoro::Task<QVariant> closed = stack->push(page, {QStringLiteral("update")});
    if (PageRoute *route = PageRoute::of(page)) {
        QPointer<PageStack> navigator = stack;
        // Asked of the scope above the stack each time: an update that became required while
        // the page is open keeps it in place.
        route->addPopGuard([navigator] {
            UpdateController *controller = navigator ? UpdateScope::maybeOf(navigator) : nullptr;
            return !(controller && controller->urgency() == UpdateUrgency::Required);
        });
    }
    co_await std::move(closed);
}

} // namespace orvane
