#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace orvane::media {

// The H.264 profile and level an "avcC" box declares (level_idc: 41 means level 4.1).
struct AvcDecoderConfig
{
    int profile = 0;
    int level = 0;

    bool operator==(const AvcDecoderConfig &) const = default;
};

// What the sample descriptions of an MP4 file tell: the first AVC configuration, if any.
struct Mp4Tracks
{
    std::optional<AvcDecoderConfig> avc;

    bool operator==(const Mp4Tracks &) const = default;
};

struct H264ProfileLevelLabel
{
    QString profile;
    QString level;

    bool operator==(const H264ProfileLevelLabel &) const = default;
};

// Walks the ISO-BMFF boxes down to the sample descriptions. Nothing when the input is under
// 16 bytes or no known audio or video sample entry turns up. Never reads outside the input,
// whatever sizes and counts the file declares.
std::optional<Mp4Tracks> readMp4Tracks(QByteArrayView bytes);

// For the transcode log: "-" and "-" when the file carries no AVC configuration.
H264ProfileLevelLabel h264ProfileLevelLabel(QByteArrayView bytes);
QString h264ProfileName(int profile);
QString formatH264Level(int level);

} // namespace orvane::media
