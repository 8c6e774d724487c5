#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane::media {

class AacM4aWriter;

// Encodes a recording's PCM blocks on a thread of its own, in the order they came, so the UI
// thread only queues them: encoding AAC frames as the audio arrives would otherwise cost each
// block several milliseconds of the UI thread.
class VoiceEncodeThread
{
public:
    explicit VoiceEncodeThread(std::unique_ptr<AacM4aWriter> writer);
    // Abandons the recording: the queue is dropped, the writer closes its file unfinished.
    ~VoiceEncodeThread();
    VoiceEncodeThread(const VoiceEncodeThread &) = delete;
    VoiceEncodeThread &operator=(const VoiceEncodeThread &) = delete;

    void write(QByteArray block);
    // Encodes what is queued, then finishes the file; false when any step failed.
    bool finish();

private:
    void run();
    void stopThread(bool abandon);

    std::unique_ptr<AacM4aWriter> writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    bool closing_ = false;
    bool abandon_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

} // namespace orvane::media
