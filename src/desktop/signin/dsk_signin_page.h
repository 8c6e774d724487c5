#pragma once

#include "home_api/home_pages.h"
#include "desktop/ports/dsk_ports.h"

#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class DataSourceStore;

// What the home's arguments do not carry: the main window and storage for the live desktop
// ports, and the store the data-source pick reads an account's earlier choice from.
struct DskSignInWindowDeps
{
    DskLivePortDeps ports;
    std::shared_ptr<DataSourceStore> sourceStore;
    // The engine's port bundle holder; the process's when none. The sign-in window shares the
    // bundle of its own engine's window, never another engine's.
    DskPortHold *hold = nullptr;
};

// A new desktop sign-in window over the home's arguments.
QWidget *makeDskSignInWindow(const SignInPageArgs &args, const DskSignInWindowDeps &deps = {});

// The factory the home's page set takes as its sign-in page.
std::function<QWidget *(const SignInPageArgs &)> dskSignInPageFactory(DskSignInWindowDeps deps = {});

} // namespace orvane
