/*
 * Binds F5 to a page's refresh callback, first making sure that the page can take the focus on
 * which the shortcut's context depends.
 */
#include "ui/kit/refresh_key.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orvane {

QShortcut *addRefreshKey(QWidget *page, std::function<void()> refresh)
{
    if (page->focusPolicy() == Qt::NoFocus)
        page->setFocusPolicy(Qt::ClickFocus);
    auto *key = new QShortcut(QKeySequence(Qt::Key_F5), page);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, page, std::move(refresh));
    return key;
}

} // namespace orvane
