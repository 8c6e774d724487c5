#pragma once

#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "update/update_host_platform.h"

#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class OvixTheme;

// What a host tells the user about getting the update ("" where there is nothing to say).
QString ovixInstallNoteFor(UpdateHostPlatform platform);

// The application's texts of the update prompts; the install note given, else the platform's.
LumetCopy ovixLumetCopy(UpdateHostPlatform platform, std::optional<QString> installNote = std::nullopt);

// The prompts' colours from the skin: its text colours and surface, the brand accent and
// danger colours, and the shared modal barrier of its brightness.
LumetTheme ovixLumetTheme(const OvixTheme &theme);
// The same for the theme of the window the context is in (the light theme outside one).
LumetTheme ovixLumetTheme(const QWidget *context);

} // namespace orvane
