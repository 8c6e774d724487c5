#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

// A page the shell keeps across refreshes while its key stays the same: rebuilding it would
// reload it and lose its scroll position and whatever is typed into it. An empty key means the
// shell has no such page here; a kept page is brought up to date through `update`.
struct DskKeptPage
{
    QString key;
    std::function<QWidget *()> build;
    std::function<void(QWidget *page)> update;
};

} // namespace orvane
