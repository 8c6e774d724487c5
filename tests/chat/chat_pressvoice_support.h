#pragma once

#include "chat/pressvoice/pressvoice_controller.h"
#include "manual_time.h"
#include "media/av/pcm_source.h"
#include "media/av/wav_pcm_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace orvane::test {

// A recorder that writes a small file per recording and times clips on the test's clock.
class FakePressvoiceRecorder final : public media::PressvoiceRecorder
{
public:
    explicit FakePressvoiceRecorder(ManualTime &time) : time_(time) {}

    QCoro::Task<std::optional<media::RecordStartFailure>> start() override
    {
        ++starts;
        if (failStart)
            co_return *failStart;
        path_ = dir.filePath(QStringLiteral("v_%1.m4a").arg(starts));
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        file.write("clip");
        startedAt_ = time_.nowMicros();
        co_return std::nullopt;
    }
    QCoro::Task<PressvoiceClip> stop() override
    {
        ++stops;
        PressvoiceClip clip{path_, (time_.nowMicros() - startedAt_) / 1000};
        path_.clear();
        co_return clip;
    }
    QCoro::Task<void> cancel() override
    {
        ++cancels;
        QFile::remove(path_);
        path_.clear();
        co_return;
    }
    QCoro::Task<void> discard(PressvoiceClip clip) override
    {
        ++discards;
        QFile::remove(clip.path);
        co_return;
    }
    bool offersLevels() const override { return false; }

    QString runningPath() const { return path_; }

    QTemporaryDir dir;
    // Set: every start fails for this cause.
    std::optional<media::RecordStartFailure> failStart;
    int starts = 0, stops = 0, cancels = 0, discards = 0;

private:
    ManualTime &time_;
    QString path_;
    Instant startedAt_ = 0;
};

// While it lives, the program's recorders find no microphone: their input is a WAV file that
// does not exist.
class NoMicrophone
{
public:
    NoMicrophone()
    {
        media::setPcmInputOverride(media::PcmInputOverride{[path = dir_.filePath(QStringLiteral("none.wav"))] {
            return std::make_unique<media::WavPcmInputPort>(path, systemTimers());
        }});
    }
    ~NoMicrophone() { media::setPcmInputOverride(std::nullopt); }
    NoMicrophone(const NoMicrophone &) = delete;
    NoMicrophone &operator=(const NoMicrophone &) = delete;

private:
    QTemporaryDir dir_;
};

} // namespace orvane::test
