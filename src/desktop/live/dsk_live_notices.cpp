#include "desktop/live/dsk_live_notices.h"

#include "chat/chat_run_services.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/media/chat_image_preview_page.h"
#include "desktop/panes/moments/dsk_moment_image.h"
#include "ui/nav/page_stack.h"
#include "update/url_opener.h"

#include <QPointer>
#include <algorithm>

namespace orvane {

NoticeBodyServices dskNoticeBodyServices(const LiveHomeArgs &args, QWidget *anchor)
{
    NoticeBodyServices services;
    services.opener = desktopUrlOpener();
    services.loadImage = [](QString url) { return dskMomentFetchImage(std::move(url)); };
    services.openImage = [anchor = QPointer<QWidget>(anchor), run = args.chat](const NoticeImageOpenRequest &request) {
        PageStack *stack = anchor ? PageStack::of(anchor) : nullptr;
        if (!stack || !run || !run->imageFetcher)
            return;
        QList<media::ChatImageSlide> slides;
        for (const NoticeImageSlide &slide : request.slides)
            slides.append({slide.url, slide.tag, std::nullopt});
        stack->open(new ChatImagePreviewPage(*run->imageFetcher, request.url, request.tag, std::nullopt, slides,
                                             std::max(0, request.index), nullptr, run->pictures.get()));
    };
    return services;
}

} // namespace orvane
