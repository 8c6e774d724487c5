#include "chat/media/chat_image_decode.h"

#include "chat/media/chat_bubble_picture.h"
#include "media/pictures/bounded_picture.h"
#include "media/pictures/scaled_image_decode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace orvane {

ChatImageDecodePlan chatImageDecodePlan(QSize source, QSize frame, bool cropped)
{
    if (source.isEmpty())
        return {};
    const double fw = std::max(1, frame.width());
    const double fh = std::max(1, frame.height());
    const double w = source.width();
    const double h = source.height();
    // A cropped frame keeps the picture's width and shows its top; any other frame is covered.
    const double scale = std::min(1.0, cropped ? fw / w : std::max(fw / w, fh / h));
    const QSize scaled(std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale))));
    const double toScaled = cropped ? scaled.width() / fw : std::min(scaled.width() / fw, scaled.height() / fh);
    const int vw = std::clamp(int(std::lround(fw * toScaled)), 1, scaled.width());
    const int vh = std::clamp(int(std::lround(fh * toScaled)), 1, scaled.height());
    const QPoint at = cropped ? QPoint(0, 0) : QPoint((scaled.width() - vw) / 2, (scaled.height() - vh) / 2);
    return {scaled, QRect(at, QSize(vw, vh))};
}

ChatImageDecodePlan chatImageFitPlan(QSize source, QSize frame)
{
    if (source.isEmpty())
        return {};
    QSize scaled = source;
    if (source.width() > frame.width() || source.height() > frame.height())
        scaled = source.scaled(frame.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return {scaled, QRect(QPoint(0, 0), scaled)};
}

ChatImageDecoded decodeChatImage(ChatImageDecodeRequest request)
{
    if (request.wanted && !request.wanted->load())
        return {QImage(), false, true};
    // The sender names the file; its content says what it is. The sender also chooses the
    // header: one that declares no size, or a huge or many-scan picture, is refused before it
    // would take the process's memory, and so is any kind the chat does not show.
    const bool present = request.path.isEmpty() ? !request.bytes.isEmpty() : QFileInfo(request.path).isFile();
    if (!present)
        return {};
    media::BoundedPicture picture = request.path.isEmpty() ? media::BoundedPicture::fromBytes(request.bytes)
                                                           : media::BoundedPicture::fromFile(request.path);
    if (!picture.allowed())
        return {QImage(), true};
    const QSize shown = picture.size();
    const ChatImageDecodePlan plan = request.whole ? chatImageFitPlan(shown, request.frame)
                                                   : chatImageDecodePlan(shown, request.frame, request.cropped);
    QImage image = picture.read(plan.scaled);
    if (image.isNull())
        return {};
    if (image.size() == plan.scaled && plan.visible != image.rect())
        image = image.copy(plan.visible);
    if (request.corner > 0 && !request.whole)
        return {chatBubbleImage(image, request.frame, request.cropped, request.corner, request.ratio), false};
    image.setDevicePixelRatio(request.ratio > 0 ? request.ratio : 1.0);
    return {image, false};
}

QThreadPool &chatImageDecodePool()
{
    // One for the process rather than the global pool: a fast scroll queues many decodes,
    // and they must neither hold up other background work nor take the cores the UI thread
    // paints on. The application owns it, so its threads are joined before the program ends.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        pool->setThreadPriority(QThread::LowPriority);
    }
    return *pool;
}

} // namespace orvane
