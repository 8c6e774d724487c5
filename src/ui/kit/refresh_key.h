#pragma once

#include <functional>

class QShortcut;
class QWidget;

namespace orvane {

// F5 on `page` (while the focus is on it or inside it) asks its list again: the desktop's way
// to do what a pull does on a touch screen. A page that takes no focus is made to take it by a
// click, so that it gets the key once it is pushed or clicked. The shortcut belongs to the page.
QShortcut *addRefreshKey(QWidget *page, std::function<void()> refresh);

} // namespace orvane
