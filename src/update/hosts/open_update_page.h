#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace orvane {

// Opens the about page as the update page on the page stack of the context, on a route that
// back cannot leave while the update is required. Completes when the page is closed, or at
// once when nothing was opened: during a required update (the lock already covers the
// window and its button installs) or outside any page stack.
QCoro::Task<void> openUpdatePage(QWidget *context);

} // namespace orvane
