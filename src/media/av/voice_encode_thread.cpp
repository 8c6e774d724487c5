/*
 * Hands PCM blocks to an encoder on a second thread through a queue guarded by the mutex. The
 * writer itself has no lock: the worker alone uses it until stopThread has joined, and after that
 * finish or the destructor does. Closing lets the queue drain first, while abandoning leaves it
 * unencoded.
 */
#include "media/av/voice_encode_thread.h"

#include "media/av/aac_m4a_writer.h"

#include <utility>

namespace orvane::media {

VoiceEncodeThread::VoiceEncodeThread(std::unique_ptr<AacM4aWriter> writer)
    : writer_(std::move(writer))
{
    // Started in the body, once every member that run() uses is built.
    thread_ = std::thread([this] { run(); });
}

VoiceEncodeThread::~VoiceEncodeThread()
{
    stopThread(true);
    writer_.reset();
}

void VoiceEncodeThread::write(QByteArray block)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closing_)
            return;
        queue_.push_back(std::move(block));
    }
    wake_.notify_one();
}

bool VoiceEncodeThread::finish()
{
    stopThread(false);
    // The thread has ended: the writer is this thread's again.
    return !failed_.load() && writer_ && writer_->finish();
}

void VoiceEncodeThread::stopThread(bool abandon)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        abandon_ = abandon_ || abandon;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void VoiceEncodeThread::run()
{
    for (;;) {
        QByteArray block;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (abandon_ || queue_.empty())
                return;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        // After a failed write, blocks are still taken and dropped, so the queue does not pile up.
        if (failed_.load())
            continue;
        if (!writer_->write(block))
            failed_.store(true);
    }
}

} // namespace orvane::media
