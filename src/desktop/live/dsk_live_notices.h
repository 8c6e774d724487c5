#pragma once

#include "desktop/shell/dsk_shell_inputs.h"
#include "home_api/home_pages.h"
#include "notices/notice_detail_body.h"

class QWidget;

namespace orvane {

struct ChatRunServices;
namespace media {
struct ChatImageSlide;
}

// Opens the full-window image preview over the window of `anchor` (its outermost page stack,
// not a pane's own), on the run's image cache and picture budget; nothing without a window or
// a run.
void dskOpenImagePreview(QWidget *anchor, const std::shared_ptr<ChatRunServices> &run, QString url, QString id,
                         QList<media::ChatImageSlide> slides, int index);

// What a notice body on the desktop is served with: links through the guarded browser
// hand-off, pictures from the process's picture cache, and a tapped picture in the
// full-window preview over `anchor`'s window (on the run's image cache and picture budget).
NoticeBodyServices dskNoticeBodyServices(const LiveHomeArgs &args, QWidget *anchor);

// The social pane's "公告" body: the notice list, with a notice's detail opening in its place
// (back and Esc return to the list).
DskPageBuilder dskNoticesBuilder(const LiveHomeArgs &args);

} // namespace orvane
