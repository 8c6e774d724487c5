/*
 * Puts a page over the whole window as a popup route, and lets Esc or a call from below take it
 * off again. A push finds the stack from a widget, wraps the page in a host parented to the
 * stack's window, and waits for the route's result. The host copies the stack's geometry through
 * an event filter. The friends screens get this same push function, along with a picture source
 * that forwards to the desktop cache.
 */
#include "desktop/shell/dsk_framed_page.h"

#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/win_desktop_page_frame.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/language_store.h"
#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

DskFramedPageHost::DskFramedPageHost(PageStack *stack, QWidget *page) : QWidget(stack->window()), stack_(stack)
{
    setObjectName(QStringLiteral("dsk-framed-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto *frame = new WinDesktopPageFrame(page, SkinPalette::snow());
    frame->setFillsHeight(true);
    page_ = page;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);
    // The host is the stack's sibling or lies elsewhere in the window, so no layout resizes it
    // with the stack; the filter does, and place() sets the first geometry without waiting for an
    // event.
    stack->installEventFilter(this);
    place();
}

bool DskFramedPageHost::event(QEvent *event)
{
    // Accepting the override makes Qt deliver Esc as an ordinary key press, which reaches
    // keyPressEvent, instead of firing a shortcut bound to it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DskFramedPageHost::keyPressEvent(QKeyEvent *event)
{
    PageRoute *route = PageRoute::of(this);
    // Only the topmost route answers Esc, so a host with another page above it does not pop that
    // page.
    if (event->key() == Qt::Key_Escape && route && route->isCurrent()) {
        event->accept();
        route->stack()->maybePop();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DskFramedPageHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == stack_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void DskFramedPageHost::place()
{
    if (!stack_ || !parentWidget())
        return;
    // Only the place follows the stack: the sheets opened over the page stay above it.
    setGeometry(QRect(stack_->mapTo(parentWidget(), QPoint(0, 0)), stack_->size()));
}

QCoro::Task<QVariant> dskPushFramedPage(QWidget *from, QWidget *page, QString name)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack) {
        // The page is consumed either way: with no stack there is no host to own it, so the caller
        // must not touch it after this call.
        delete page;
        co_return QVariant();
    }
    auto *host = new DskFramedPageHost(stack, page);
    co_return co_await stack->push(host, {name, RouteKind::Popup});
}

void dskCloseFramedPagesAbove(QWidget *inside)
{
    PageRoute *base = inside ? PageRoute::of(inside) : nullptr;
    PageStack *stack = base ? base->stack() : nullptr;
    if (!stack)
        return;
    const std::vector<PageRoute *> routes = stack->routes();
    const auto at = std::find(routes.begin(), routes.end(), base);
    // Without this check a base missing from the stack would never stop the loop below, and every
    // route would be removed.
    if (at == routes.end())
        return;
    // The routes were copied, so removing from the stack does not disturb the walk. With shell, A,
    // B and the shell as base, B goes first, then A.
    for (auto it = routes.rbegin(); it != routes.rend() && *it != base; ++it)
        stack->remove(*it);
}

DskFriendFaces &DskFriendFaces::instance()
{
    static DskFriendFaces *faces = new DskFriendFaces;
    return *faces;
}

DskFriendFaces::DskFriendFaces()
{
    // Signal to signal: a picture landing in the cache is announced to the friends screens, which
    // can then ask picture() again.
    connect(&DskPictures::instance(), &DskPictures::arrived, this, &FriendFaces::arrived);
}

std::optional<QPixmap> DskFriendFaces::picture(const QString &url)
{
    return DskPictures::instance().picture(url);
}

FriendScreens dskFriendScreens(std::shared_ptr<CoreClient> core, SessionInfo session)
{
    FriendScreens screens;
    screens.client = std::move(core);
    screens.session = std::move(session);
    screens.collation = collationOf(appLanguageStore().preference());
    screens.theme = ovixSnowTheme();
    screens.push = &dskPushFramedPage;
    screens.faces = &DskFriendFaces::instance();
    return screens;
}

} // namespace orvane
