/*
 * Keeps a window's theme in a child object that widgets inside can find.
 */
#include "ui/window/window_theme.h"

#include <QWidget>

namespace orvane {

WindowTheme::WindowTheme(OvixTheme theme, QWidget *window) : QObject(window), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("window-theme"));
}

void WindowTheme::setTheme(OvixTheme theme)
{
    theme_ = std::move(theme);
    Q_EMIT changed(theme_);
}

WindowTheme *WindowTheme::of(const QWidget *inside)
{
    // The nearest themed ancestor wins; parentWidget() also crosses from a dialog to its owner, so
    // an unthemed dialog gets the owner's.
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *found = w->findChild<WindowTheme *>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    }
    return nullptr;
}

} // namespace orvane

#include "moc_window_theme.cpp"
