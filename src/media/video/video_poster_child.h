#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace orvane::media {

// A poster child that has not ended by then is killed: the probe's limit.
inline constexpr std::chrono::milliseconds kVideoPosterChildLimit{15'000};
// The most a poster child may write: a PNG of the poster box is a fraction of it.
inline constexpr qint64 kVideoPosterOutputMaxBytes = 8 * 1024 * 1024;
// The only decoders a poster child may open: what phones and our own transcoder write. Other
// codecs a container can name (old screen and animation codecs among them) are never run.
inline constexpr char kVideoPosterCodecs[] = "h264,hevc,mpeg4";

// The poster child's whole argument list: the local file at `path` (a "file:" URL, so no name
// reads as an option or another protocol) through the transcoder's protocol and demuxer lists
// and kVideoPosterCodecs, its first frame scaled to fit `box` (never enlarged) and written to
// standard output as one PNG. None when the path is not absolute or the box is empty.
std::optional<QStringList> videoPosterArguments(const QString &path, QSize box);

// Where the posters of peer videos come from; the chat page's video bubbles ask it.
class VideoPosterMaker
{
public:
    virtual ~VideoPosterMaker() = default;
    // The poster of the local file at `path`, at most `box`; a null image when there is none
    // (refused, unreadable, too slow, stopped).
    virtual QCoro::Task<QImage> poster(QString path, QSize box) = 0;
    // Ends every poster being made; they answer null.
    virtual void stopAll() = 0;
};

// Makes posters in child processes of the ffmpeg program, so no decoder runs inside the
// client: each child has the fixed arguments above, its output is read with a ceiling
// (past it the child is killed) and decoded by the bounded picture decoder, and a child still
// running after kVideoPosterChildLimit on the injected timers is killed. Every child dies with
// this object, with stopAll() and when the application quits.
class VideoPosterChildren final : public QObject, public VideoPosterMaker
{
    Q_OBJECT

public:
    explicit VideoPosterChildren(QString program = QStringLiteral("ffmpeg"), TimerSource *timers = nullptr,
                                 QObject *parent = nullptr);
    ~VideoPosterChildren() override;

    QCoro::Task<QImage> poster(QString path, QSize box) override;
    void stopAll() override;

    // The children running now and their process ids.
    int running() const;
    QList<qint64> processIds() const;

private:
    QString program_;
    TimerSource &timers_;
    QList<QPointer<QProcess>> children_;
};

} // namespace orvane::media
