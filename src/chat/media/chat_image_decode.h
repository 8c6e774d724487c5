#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class QThreadPool;

namespace orvane {

// What a bubble's picture is decoded from and into: a file or bytes, and the frame it fills
// in device pixels (only its top when `cropped`, the frame keeping the picture's width).
struct ChatImageDecodeRequest
{
    QString path;
    QByteArray bytes;
    QSize frame;
    bool cropped = false;
    // The whole picture fitted inside the frame (a preview), rather than the frame covered.
    bool whole = false;
    // Device pixels per logical pixel of the frame: the picture's own, so it draws 1:1.
    qreal ratio = 1.0;
    // Above 0: the bubble itself, exactly the frame with its corners rounded by this many
    // logical pixels, so that painting only copies it.
    double corner = 0;
    // Cleared while the decode still waits for a thread: it is then skipped.
    std::shared_ptr<std::atomic_bool> wanted;
};

struct ChatImageDecoded
{
    QImage image;
    // The bytes are there but are no picture the chat shows: another kind (an SVG, a TIFF), a
    // header that declares no size or asks for more than a decode may take. Nothing was
    // decoded.
    bool refused = false;
    // No longer wanted when its turn came: nothing was read.
    bool skipped = false;
};

// How a picture of `source` pixels is read for a frame: the size the reader scales it to
// (never up) and the part of that scaled picture the frame shows.
struct ChatImageDecodePlan
{
    QSize scaled;
    QRect visible;
    bool operator==(const ChatImageDecodePlan &) const = default;
};
ChatImageDecodePlan chatImageDecodePlan(QSize source, QSize frame, bool cropped);
// The plan for the whole picture inside `frame`: scaled down to fit, never up.
ChatImageDecodePlan chatImageFitPlan(QSize source, QSize frame);

// Reads the picture scaled to its frame; safe on any thread. A null image when it cannot be
// read; `refused` when its header alone rules it out.
ChatImageDecoded decodeChatImage(ChatImageDecodeRequest request);

// The few low-priority threads every bubble's decode runs on.
QThreadPool &chatImageDecodePool();

} // namespace orvane
