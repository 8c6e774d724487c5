/*
 * Finds the first usable AVC profile and level in the bytes of an MP4 file and turns them into
 * labels. mp4WalkBoxes goes down the container boxes and passes each stsd it meets to mp4ReadStsd,
 * which records the known entry types and asks mp4ReadAvcC for the configuration inside avc1 and
 * avc3 entries. The findings gather in one Mp4TracksAcc passed by reference. A box that does not
 * fit its container ends the loop at that level, but what was found before it is kept.
 */
#include "media/video/mp4_tracks.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace orvane::media {
namespace {

// Past this depth below the top level a box is not entered: real files need five.
constexpr int kMp4MaxDepth = 8;
// A description that declares more entries is read for this many only.
constexpr quint32 kMp4MaxSampleEntries = 32;
// A visual sample entry: 8-byte header plus 78 bytes of fixed fields before its child boxes.
constexpr qsizetype kVisualEntryChildOffset = 86;

// Lower case, because mp4ReadStsd lowers the type before the lookup: an "Opus" entry matches
// "opus" here.
constexpr std::array<const char *, 12> kAudioEntryTypes = {"mp4a", "alac", "opus", "flac", "ac-3", "ec-3",
                                                           "sowt", "twos", "lpcm", "samr", "sawb", "enca"};
constexpr std::array<const char *, 15> kVideoEntryTypes = {"avc1", "avc3", "hvc1", "hev1", "dvhe",
                                                           "dvh1", "vp08", "vp09", "av01", "mp4v",
                                                           "h263", "s263", "apcn", "apch", "encv"};

struct Mp4TracksAcc
{
    QStringList videoTypes;
    QStringList audioTypes;
    std::optional<AvcDecoderConfig> avc;
};

// Callers have checked that the bytes lie inside the input.
quint32 mp4U32(QByteArrayView b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
        | quint32(quint8(b[at + 3]));
}

quint64 mp4U64(QByteArrayView b, qsizetype at) { return (quint64(mp4U32(b, at)) << 32) | mp4U32(b, at + 4); }

QString mp4Fourcc(QByteArrayView b, qsizetype at) { return QString::fromLatin1(b.sliced(at, 4)); }

bool mp4TypeIn(const QString &type, const auto &list)
{
    return std::any_of(list.begin(), list.end(), [&](const char *t) { return type == QLatin1String(t); });
}

// One box header at `pos` inside [pos, end): where its payload starts and where it ends.
struct Mp4Box
{
    QString type;
    qsizetype payload = 0;
    qsizetype end = 0;
};

// Nothing when the header or the declared size does not fit the container.
std::optional<Mp4Box> mp4BoxAt(QByteArrayView b, qsizetype pos, qsizetype end)
{
    const qsizetype left = end - pos;
    if (left < 8)
        return std::nullopt;
    quint64 size = mp4U32(b, pos);
    qsizetype header = 8;
    // Size 1 means that the real size follows as 64 bits, so the payload starts at 16 instead of
    // 8. Size 0 means that the box runs to the end of its container.
    if (size == 1) {
        if (left < 16)
            return std::nullopt;
        size = mp4U64(b, pos + 8);
        header = 16;
    } else if (size == 0) {
        size = quint64(left);
    }
    // Compared unsigned first so a 64-bit size cannot wrap the end offset.
    if (size < quint64(header) || size > quint64(left))
        return std::nullopt;
    // The size is at least the header, so a loop that goes on at `end` moves by 8 bytes or more
    // and must finish. A 24-byte box at 100 has its payload at 108 and its end at 124.
    return Mp4Box{mp4Fourcc(b, pos + 4), pos + header, pos + qsizetype(size)};
}

std::optional<AvcDecoderConfig> mp4ReadAvcC(QByteArrayView b, qsizetype start, qsizetype end)
{
    if (start < 0 || end - start < 8 || end > b.size())
        return std::nullopt;
    qsizetype pos = start + kVisualEntryChildOffset + (mp4U32(b, start) == 1 ? 8 : 0);
    if (pos >= end)
        return std::nullopt;
    while (auto box = mp4BoxAt(b, pos, end)) {
        if (box->type == QLatin1String("avcC") && box->end - box->payload >= 4) {
            // The payload starts with version, profile, compatibility flags and level, one byte
            // each; the flags at offset 2 are not needed.
            const int version = quint8(b[box->payload]);
            const int profile = quint8(b[box->payload + 1]);
            const int level = quint8(b[box->payload + 3]);
            // The first avcC with at least four bytes decides: if its values are unusable, the
            // rest of this entry is not searched.
            if (version == 1 && profile != 0 && level != 0)
                return AvcDecoderConfig{profile, level};
            return std::nullopt;
        }
        pos = box->end;
    }
    return std::nullopt;
}

void mp4ReadStsd(QByteArrayView b, qsizetype start, qsizetype end, Mp4TracksAcc &acc)
{
    if (end - start < 8)
        return;
    // Four bytes of version and flags come first, then the count, then the entries from offset 8.
    // The count is only an upper limit, as the loop also stops when fewer than 8 bytes are left.
    const quint32 count = std::min(mp4U32(b, start + 4), kMp4MaxSampleEntries);
    qsizetype pos = start + 8;
    for (quint32 i = 0; i < count && end - pos >= 8; ++i) {
        const quint32 size = mp4U32(b, pos);
        const QString type = mp4Fourcc(b, pos + 4).toLower();
        if (mp4TypeIn(type, kAudioEntryTypes))
            acc.audioTypes.append(type);
        else if (mp4TypeIn(type, kVideoEntryTypes))
            acc.videoTypes.append(type);
        // Checked after the type was recorded, so an entry whose size overruns the box still
        // counts as a known one, though its children are not read.
        if (size < 8 || qsizetype(size) > end - pos)
            return;
        // An entry without a usable avcC leaves `avc` empty, so a later avc1 or avc3 entry is
        // tried, in this track or the next.
        if (!acc.avc && (type == QLatin1String("avc1") || type == QLatin1String("avc3")))
            acc.avc = mp4ReadAvcC(b, pos, pos + size);
        pos += size;
    }
}

// Along moov, trak, mdia, minf and stbl the stsd box is met at depth 5, well within the limit.
void mp4WalkBoxes(QByteArrayView b, qsizetype start, qsizetype end, Mp4TracksAcc &acc, int depth)
{
    if (depth > kMp4MaxDepth || start < 0 || end > b.size() || start >= end)
        return;
    qsizetype pos = start;
    while (auto box = mp4BoxAt(b, pos, end)) {
        if (box->type == QLatin1String("stsd"))
            mp4ReadStsd(b, box->payload, box->end, acc);
        else if (box->type == QLatin1String("moov") || box->type == QLatin1String("trak")
                 || box->type == QLatin1String("mdia") || box->type == QLatin1String("minf")
                 || box->type == QLatin1String("stbl") || box->type == QLatin1String("edts"))
            mp4WalkBoxes(b, box->payload, box->end, acc, depth + 1);
        pos = box->end;
    }
}

} // namespace

std::optional<Mp4Tracks> readMp4Tracks(QByteArrayView bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    Mp4TracksAcc acc;
    mp4WalkBoxes(bytes, 0, bytes.size(), acc, 0);
    // A file with only an "mp4a" entry passes and gives an Mp4Tracks without `avc`;
    // h264ProfileLevelLabel answers both cases with dashes.
    if (acc.audioTypes.isEmpty() && acc.videoTypes.isEmpty())
        return std::nullopt;
    return Mp4Tracks{acc.avc};
}

H264ProfileLevelLabel h264ProfileLevelLabel(QByteArrayView bytes)
{
    const auto tracks = readMp4Tracks(bytes);
    if (!tracks || !tracks->avc)
        return {QStringLiteral("-"), QStringLiteral("-")};
    return {h264ProfileName(tracks->avc->profile), formatH264Level(tracks->avc->level)};
}

QString h264ProfileName(int profile)
{
    switch (profile) {
    case 66: return QStringLiteral("Baseline");
    case 77: return QStringLiteral("Main");
    case 88: return QStringLiteral("Extended");
    case 100: return QStringLiteral("High");
    case 110: return QStringLiteral("High10");
    case 122: return QStringLiteral("High422");
    case 144: return QStringLiteral("High444");
    default: return QStringLiteral("profile") + QString::number(profile);
    }
}

QString formatH264Level(int level)
{
    if (level < 1)
        return QStringLiteral("-");
    // 31 gives "3.1" and 10 gives "1.0".
    return QString::number(level / 10) + QLatin1Char('.') + QString::number(level % 10);
}

} // namespace orvane::media
