/*
 * Searches the test window's widget tree for toasts and for the open sheet, so a test can read,
 * clear or address them.
 */
#include "settings_fixture.h"

#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"

namespace orvane::test {

QStringList SettingsWindowTest::toasts() const
{
    QStringList found;
    // The toast has no meta-object of its own: look at every widget.
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (auto *toast = dynamic_cast<OvixToast *>(widget))
            found.append(toast->text());
    return found;
}

void SettingsWindowTest::clearToasts()
{
    QList<QWidget *> shown;
    // Matches are gathered first because deleting inside the loop could leave later entries
    // dangling, such as a deleted toast's own children.
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (dynamic_cast<OvixToast *>(widget))
            shown.append(widget);
    qDeleteAll(shown);
}

TwinShowerRoute *SettingsWindowTest::sheet() const
{
    for (TwinShowerRoute *route : window.findChildren<TwinShowerRoute *>())
        if (route->isVisible())
            return route;
    return nullptr;
}

} // namespace orvane::test
