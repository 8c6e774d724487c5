#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace orvane {

// Follows the frames a WebSocket client sends, byte by byte as they arrive, only far enough
// to see each frame's mask bit: every client frame must be masked, and Qt takes unmasked ones
// as they come.
class ClientFrameScan
{
public:
    // False once a frame without a mask has begun; it stays false.
    bool feed(QByteArrayView bytes) { return take(bytes) == bytes.size(); }
    // How many of the bytes come before the head of the first frame without a mask (all of
    // them while every frame is masked).
    qsizetype take(QByteArrayView bytes);
    bool sound() const { return sound_; }

private:
    QByteArray head_;
    quint64 payloadLeft_ = 0;
    bool sound_ = true;
};

} // namespace orvane
