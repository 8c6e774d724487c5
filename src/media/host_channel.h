#pragma once

#include "core/transport/errors.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace orvane::media {

// The native side has no handler for the method (on this desktop: for any method).
class HostChannelMissing : public Failure
{
public:
    HostChannelMissing(const QString &channel, const QString &method);
};

// One method channel to the native host ("ovix/photo", "ovix/video", "ovix/location").
// Replies are plain values (maps, lists, texts, numbers, byte arrays); a native error fails
// with HostChannelException (code and optional message), a missing handler with
// HostChannelMissing.
class HostChannel
{
public:
    virtual ~HostChannel() = default;
    virtual QString name() const = 0;
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;
};

// The channel of a host with no native side: every call fails with HostChannelMissing, so
// each caller's fallback runs.
class AbsentHostChannel final : public HostChannel
{
public:
    explicit AbsentHostChannel(QString name) : name_(std::move(name)) {}
    QString name() const override { return name_; }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

private:
    QString name_;
};

// A byte list as a channel reply carries it: raw bytes, or a list of integers (each kept to
// its low eight bits, as a byte list built from integers does); none for anything else.
// Whether a reply value is a whole number of any of the integer types a channel may answer.
bool channelInteger(const QVariant &value);
std::optional<QByteArray> channelBytes(const QVariant &value);

class DesktopPhotoChannel;

// The three channels of the desktop build. Process-wide because the native host is one per
// process; callers take a HostChannel& so tests hand in fakes. Video is DesktopVideoChannel
// (ffmpeg children); location is DesktopLocationChannel over Qt Positioning; the photo channel
// is DesktopPhotoChannel (the same object as desktopPhotoSide, which the entry point equips
// with the file dialogs).
HostChannel &desktopPhotoChannel();
DesktopPhotoChannel &desktopPhotoSide();
HostChannel &desktopVideoChannel();
// Ends the desktop's running and waiting transcodes: at sign-out and quit, so no ffmpeg
// child outlives the session that started it.
void endDesktopVideoTranscodes();
HostChannel &desktopLocationChannel();
// "ovix/keepalive": battery optimisation and exact alarms are a phone system's; this desktop
// has no native side for them, so every call answers missing.
HostChannel &desktopKeepAliveChannel();

} // namespace orvane::media
