#pragma once

#include "chat/pressvoice/pressvoice_controller.h"
#include "manual_time.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvane::test {

// A recorder that writes a small file per recording and times clips on the test's clock.
class FakePressvoiceRecorder final : public media::PressvoiceRecorder
{
public:
    explicit FakePressvoiceRecorder(ManualTime &time) : time_(time) {}

    QCoro::Task<bool> start() override
    {
        ++starts;
        if (!allowStart)
            co_return false;
        path_ = dir.filePath(QStringLiteral("v_%1.m4a").arg(starts));
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        file.write("clip");
        startedAt_ = time_.nowMicros();
        co_return true;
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
    bool allowStart = true;
    int starts = 0, stops = 0, cancels = 0, discards = 0;

private:
    ManualTime &time_;
    QString path_;
    Instant startedAt_ = 0;
};

} // namespace orvane::test
