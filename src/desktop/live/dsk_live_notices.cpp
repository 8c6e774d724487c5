/*
 * Gives notice bodies their link opener, picture loader and picture preview, and builds the
 * notices pane from them. Two page stacks are in play: a notice's detail goes on the pane's own
 * stack, while a picture goes on the outermost stack around it.
 */
#include "desktop/live/dsk_live_notices.h"

#include "chat/chat_run_services.h"
#include "media/pictures/chat_image_display.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/media/chat_image_preview_page.h"
#include "desktop/panes/moments/dsk_moment_image.h"
#include "notices/pages/ops_notice_list_page.h"
#include "ui/nav/page_stack.h"
#include "update/url_opener.h"

#include <QPointer>
#include <algorithm>

namespace orvane {
namespace {

// The stack that covers the whole window: a pane may hold a stack of its own, and a picture
// must not open inside it.
PageStack *dskWindowPageStack(QWidget *inside)
{
    PageStack *outermost = nullptr;
    // The walk goes on past the first match: with a pane's stack inside the window's, the window's
    // replaces it. PageStack::of() is asked only when the walk finds none.
    for (QWidget *widget = inside; widget; widget = widget->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(widget))
            outermost = stack;
    }
    return outermost ? outermost : PageStack::of(inside);
}

} // namespace

void dskOpenImagePreview(QWidget *anchor, const std::shared_ptr<ChatRunServices> &run, QString url, QString id,
                         QList<media::ChatImageSlide> slides, int index)
{
    PageStack *stack = anchor ? dskWindowPageStack(anchor) : nullptr;
    if (!stack || !run || !run->imageFetcher)
        return;
    // A negative index starts at the first picture: -1 becomes 0.
    stack->open(new ChatImagePreviewPage(*run->imageFetcher, std::move(url), std::move(id), std::nullopt,
                                         std::move(slides), std::max(0, index), nullptr, run->pictures.get()));
}

NoticeBodyServices dskNoticeBodyServices(const LiveHomeArgs &args, QWidget *anchor)
{
    NoticeBodyServices services;
    services.opener = desktopUrlOpener();
    services.loadImage = [](QString url) { return dskMomentFetchImage(std::move(url)); };
    // Once the anchor is deleted its pointer reads null and no preview opens. run is shared, so
    // the picture fetcher's owner lives at least as long as this callback.
    services.openImage = [anchor = QPointer<QWidget>(anchor), run = args.chat](const NoticeImageOpenRequest &request) {
        QList<media::ChatImageSlide> slides;
        for (const NoticeImageSlide &slide : request.slides)
            slides.append({slide.url, slide.tag, std::nullopt});
        dskOpenImagePreview(anchor, run, request.url, request.tag, slides, request.index);
    };
    return services;
}

DskPageBuilder dskNoticesBuilder(const LiveHomeArgs &args)
{
    // args is copied because the builder may run after the caller's reference has ended.
    return [args]() -> QWidget * {
        auto *pane = new PageStack;
        pane->setObjectName(QStringLiteral("dsk-notices-pane"));
        OpsNoticePagesInputs inputs;
        inputs.client = args.core;
        inputs.session = args.session;
        // The pane serves as the anchor from which the search for the outermost stack climbs.
        inputs.body = dskNoticeBodyServices(args, pane);
        // The list is the pane's first page: a detail goes over it on the pane's own stack.
        pane->setRoot(new OpsNoticeListPage(std::move(inputs)), {QStringLiteral("notices")});
        return pane;
    };
}

} // namespace orvane
