#pragma once

#include "ui/theme/ovix_theme.h"

#include <QObject>

class QWidget;

namespace orvane {

// The theme a window shows now. The window's root owns it; painted pieces that outlive a theme
// change follow `changed`, plain widgets follow the window's palette.
class WindowTheme : public QObject
{
    Q_OBJECT

public:
    explicit WindowTheme(OvixTheme theme, QWidget *window);

    const OvixTheme &theme() const { return theme_; }
    void setTheme(OvixTheme theme);

    // The theme of the window `inside` belongs to; none outside a themed window.
    static WindowTheme *of(const QWidget *inside);

Q_SIGNALS:
    void changed(const orvane::OvixTheme &theme);

private:
    OvixTheme theme_;
};

} // namespace orvane
