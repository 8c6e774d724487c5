#pragma once

#include "ui/theme/ovix_theme.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace orvane {

class WindowTheme;

// Follows the theme of the window a widget belongs to: applies it whenever the widget is
// placed in a window (its parent changes, it is shown) and whenever that window's theme
// changes. Outside a themed window the widget keeps the theme it was given.
class UpdateThemeBinding : public QObject
{
public:
    UpdateThemeBinding(QWidget *widget, std::function<void(const OvixTheme &)> apply);

    const OvixTheme &theme() const { return theme_; }
    // A theme of the caller's own (the desktop about pane draws dark): the window is not followed.
    void pin(const OvixTheme &theme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();

    QWidget *widget_;
    std::function<void(const OvixTheme &)> apply_;
    QPointer<WindowTheme> source_;
    QMetaObject::Connection link_;
    OvixTheme theme_;
    bool pinned_ = false;
};

} // namespace orvane
