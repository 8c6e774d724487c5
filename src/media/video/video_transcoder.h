#pragma once

#include "media/ffmpeg_demuxers.h"
#include "media/host_channel.h"

#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <optional>

namespace orvane::media {

// What one ffmpeg run is asked to do. Both paths must be absolute.
struct FfmpegTranscodeJob
{
    QString inputPath;
    QString outputPath;
    int longEdge = 1920;
    int h264Level = 41; // 41 or 31
    bool setBitrate = false;
    bool setCbr = false;
    // bit/s: the target with setBitrate or setCbr; otherwise the encoder's own choice capped
    // at this peak.
    qint64 bitrate = 0;
    qint64 maxBytes = 0; // the output stops growing here
};

// The file suffixes of the kFfmpegVideoDemuxers containers, lower case, for the desktop's
// video dialog.
QStringList ffmpegVideoSuffixes();

// The child's whole argument list, or none when a path is not absolute. Paths go as
// "file:" URLs, so no name is ever read as an option or another protocol.
std::optional<QStringList> ffmpegTranscodeArguments(const FfmpegTranscodeJob &job);

// Whether an input is a playlist or concat list, by its name or its first bytes, whatever
// extension it claims.
bool isPlaylistOrConcatInput(const QString &path, QByteArrayView head);

// The desktop side of "ovix/video": "transcode" runs ffmpeg as a child process, one at a
// time, writing into the private temporary folder; "cancel" kills the child. A transcode may
// carry a "job" text; a cancel with the same "job" stops that job only (running or waiting),
// one without stops the running child.
class DesktopVideoChannel final : public QObject, public HostChannel
{
    Q_OBJECT

public:
    explicit DesktopVideoChannel(QString program = QStringLiteral("ffmpeg"));
    ~DesktopVideoChannel() override;

    QString name() const override { return QStringLiteral("ovix/video"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

    // Kills the running child and refuses every waiting job; at sign-out and quit.
    void cancelAll();

    bool childRunning() const;

Q_SIGNALS:
    void slotFreed();

private:
    QCoro::Task<QVariant> transcode(QVariantMap arguments);
    void cancel(const QVariantMap &arguments);

    QString program_;
    QPointer<QProcess> child_;
    QString runningJob_;
    bool busy_ = false;
    bool runningCancelled_ = false;
    QSet<QString> waiting_;
    QSet<QString> cancelledWaiting_;
    quint64 nextAnonymous_ = 0;
};

} // namespace orvane::media
