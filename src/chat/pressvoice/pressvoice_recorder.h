#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace orvane {

// One finished recording: its audio file and its length.
struct PressvoiceClip
{
    QString path;
    qint64 durationMs = 0;
    bool operator==(const PressvoiceClip &) const = default;
};

// What hold-to-talk records through. start answers whether recording began; stop ends it and
// answers the clip (it may fail); cancel ends it and deletes its file; discard deletes a clip's
// file. While recording, a recorder that offers levels raises level() with values 0..1.
class PressvoiceRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PressvoiceRecorder() override = default;

    virtual QCoro::Task<bool> start() = 0;
    virtual QCoro::Task<PressvoiceClip> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> discard(PressvoiceClip clip) = 0;
    virtual bool offersLevels() const { return false; }

Q_SIGNALS:
    void level(double value);
};

} // namespace orvane
