#pragma once

#include "home_api/home_pages.h"
#include "notices/notice_detail_body.h"

class QWidget;

namespace orvane {

// What a notice body on the desktop is served with: links through the guarded browser
// hand-off, pictures from the process's picture cache, and a tapped picture in the
// full-window preview over `anchor`'s window (on the run's image cache and picture budget).
NoticeBodyServices dskNoticeBodyServices(const LiveHomeArgs &args, QWidget *anchor);

} // namespace orvane
