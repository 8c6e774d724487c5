#pragma once

#include "lumet/update_urgency.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

// How the host takes an update.
enum class InstallCapability {
    Store,    // only through an application store or the web site
    InApp,    // the client downloads and installs a package itself
    External, // the client hands a download link to the system browser
    Reload,   // reloading the page is the update
    Unsupported,
};

// What the update prompts draw. The default value is the empty state: nothing known.
struct LumetViewState
{
    std::optional<QString> version; // the announced version text
    UpdateUrgency urgency = UpdateUrgency::None;
    bool locked = false; // the client must update now
    std::optional<qint64> size; // package bytes
    QString notes;
    bool skipped = false; // the user skipped this version
    InstallCapability capability = InstallCapability::InApp;

    bool operator==(const LumetViewState &) const = default;
};

size_t qHash(const LumetViewState &state, size_t seed = 0);

} // namespace orvane
