// ClientFrameScan follows the frames a WebSocket client sends as they arrive: however the
// bytes are split, it gives the answer it gives for the whole feed at once.
#include "fuzz_target.h"

#include "imsdk_host/client_frame_scan.h"

ORVANE_FUZZ_TARGET(ws_frame_scan, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    const size_t piece = 1 + input.below(64);
    const QByteArray feed = input.rest();

    orvane::ClientFrameScan whole;
    const qsizetype wholeTaken = whole.take(feed);
    FUZZ_CHECK(wholeTaken >= 0 && wholeTaken <= feed.size());
    FUZZ_CHECK(whole.sound() == (wholeTaken == feed.size()));

    orvane::ClientFrameScan split;
    qsizetype taken = 0;
    for (qsizetype at = 0; at < feed.size() && split.sound(); at += qsizetype(piece)) {
        const QByteArrayView part = QByteArrayView(feed).sliced(at, std::min<qsizetype>(qsizetype(piece), feed.size() - at));
        const qsizetype took = split.take(part);
        FUZZ_CHECK(took >= 0 && took <= part.size());
        taken = at + took;
        if (split.sound())
            FUZZ_CHECK(took == part.size());
    }
    FUZZ_CHECK(split.sound() == whole.sound());
    if (!whole.sound()) {
        // Where the first unmasked frame begins, told within one byte: its head's first byte
        // may have gone with an earlier piece.
        FUZZ_CHECK(taken == wholeTaken || taken == wholeTaken + 1);
    }
    return 0;
}
