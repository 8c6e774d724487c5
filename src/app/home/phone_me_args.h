#pragma once

#include "phone/me/me_page.h"

namespace orvane {

struct AppServices;
struct LiveHomeArgs;

// The phone me tab's inputs from the signed-in home: the session, its clients, the uploader,
// the photo library and the saved account entry's face. The entries other pages serve
// (moments, feedback, settings, the QR card) are set by whoever builds those pages.
MePageArgs phoneMeArgs(const LiveHomeArgs &live, const AppServices &services, const OvixTheme &theme);

} // namespace orvane
