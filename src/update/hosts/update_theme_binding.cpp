/*
 * Keeps a widget's theme in step with its window: an event filter looks the window theme up again
 * on each parent change or show, and a connection passes on later changes. Pinning ends both for
 * good.
 */
#include "update/hosts/update_theme_binding.h"

#include "ui/window/window_theme.h"

#include <QEvent>
#include <QWidget>

namespace orvane {

UpdateThemeBinding::UpdateThemeBinding(QWidget *widget, std::function<void(const OvixTheme &)> apply)
    : QObject(widget), widget_(widget), apply_(std::move(apply)), theme_(ovixSnowTheme())
{
    widget->installEventFilter(this);
    bind();
    // bind() has already applied a window's theme if it found one, so the constructor applies
    // exactly once.
    if (!source_)
        apply_(theme_);
}

void UpdateThemeBinding::pin(const OvixTheme &theme)
{
    pinned_ = true;
    QObject::disconnect(link_);
    source_ = nullptr;
    theme_ = theme;
    apply_(theme_);
}

bool UpdateThemeBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        bind();
    return QObject::eventFilter(watched, event);
}

void UpdateThemeBinding::bind()
{
    if (pinned_)
        return;
    WindowTheme *found = WindowTheme::of(widget_);
    // Showing the widget again in the same window applies nothing, and leaving a themed window
    // keeps the last theme.
    if (!found || found == source_)
        return;
    QObject::disconnect(link_);
    source_ = found;
    link_ = connect(found, &WindowTheme::changed, this, [this](const OvixTheme &theme) {
        theme_ = theme;
        apply_(theme_);
    });
    theme_ = found->theme();
    apply_(theme_);
}

} // namespace orvane
