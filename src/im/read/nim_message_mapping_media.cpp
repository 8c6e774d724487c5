/*
 * Turns an SDK attachment and its raw JSON into a message kind with either a place or a media
 * description. mapNimAttachment decodes the raw JSON once and picks a branch by the attachment's
 * own type first and the message kind second. Media branches gather their size, thumbnail and
 * duration into MediaExtras and end in fileMedia; location branches end in locationFrom. Typed SDK
 * fields come before raw JSON values, which fill in what is absent or unusable.
 */
#include "im/read/nim_message_mapping.h"

#include "core/base/debug_log.h"
#include "core/base/file_names.h"
#include "core/base/json_in.h"
#include "core/base/text_cut.h"
#include "im/read/nim_message_mapping_folders.h"
#include "im/read/nim_message_mapping_raw.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {


namespace {

// Values worked out by the caller because they depend on the kind. Some callers fill this by
// position, and three members share one type, so reordering them would swap values without a
// compile error.
struct MediaExtras
{
    std::optional<int> dur;
    std::optional<int> height;
    std::optional<QString> thumbUrl;
    std::optional<int> width;
};

std::optional<QString> mediaDiskPath(const std::optional<QString> &value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("https://")) || trimmed.startsWith(QLatin1String("http://")))
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("file://"))) {
        const QUrl uri(trimmed, QUrl::StrictMode);
        if (!uri.isValid() || !uri.isLocalFile())
            return std::nullopt;
        const QString local = uri.toLocalFile();
        return local.isEmpty() ? std::nullopt : std::optional<QString>(local);
    }
    return trimmed;
}

// The counterpart of mediaDiskPath: a path field may hold a web address, and fileMedia then uses
// it as a last choice for the url.
std::optional<QString> mediaHttpPath(const std::optional<QString> &value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    if (trimmed.startsWith(QLatin1String("https://")) || trimmed.startsWith(QLatin1String("http://")))
        return trimmed;
    return std::nullopt;
}

// Takes the last path segment before the query and decodes it: "/a/my%20pic.png?x=1" gives "my
// pic.png". A url ending in "/" gives the empty text.
QString mediaNameFromUrl(const QString &url)
{
    if (url.isEmpty())
        return QString();
    QString piece = url.section(QLatin1Char('?'), 0, 0);
    piece = piece.mid(piece.lastIndexOf(QLatin1Char('/')) + 1);
    if (piece.isEmpty())
        return QString();
    // Percent-decoding of bytes that are not UTF-8 fails: keep the piece as it stands then.
    const QByteArray bytes = QByteArray::fromPercentEncoding(piece.toUtf8());
    const QString decoded = QString::fromUtf8(bytes);
    // A replacement character that was already in the piece proves nothing about the decoding, so
    // only a newly appeared one rejects the decoded name.
    if (decoded.contains(QChar::ReplacementCharacter) && !piece.contains(QChar::ReplacementCharacter))
        return piece;
    return decoded;
}

// Clamps instead of letting the cast wrap: 3000000000 becomes 2147483647, not a negative number.
std::optional<int> mediaInt(std::optional<qint64> value)
{
    if (!value)
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool mediaIsVisual(const QString &kind) { return kind == QLatin1String("image") || kind == QLatin1String("video"); }
bool mediaIsTimed(const QString &kind) { return kind == QLatin1String("audio") || kind == QLatin1String("video"); }

// Builds the media description shared by files, images, audio and video. Each field is chosen on
// its own, so one result can mix typed and raw values. A null localFolders means that no local
// path is reported.
std::optional<ChatMedia> fileMedia(const NimAttachment &attachment, const std::optional<Json> &raw, const QString &kind,
                                   const MediaExtras &extras, const LocalMediaFolders *localFolders)
{
    // The order of the candidates is the priority. The url has to be settled first because the
    // name falls back to its last segment.
    const QString url = nim_raw::firstText({attachment.url, nim_raw::rawString(raw, {"url"}), mediaHttpPath(attachment.path)});
    QString name = nim_raw::firstText({attachment.name, nim_raw::rawString(raw, {"name", "displayName"}), mediaNameFromUrl(url)});
    if (!name.isEmpty())
        name = fileNameOnly(name);
    qint64 size = 0;
    if (attachment.size && *attachment.size >= 1)
        size = *attachment.size;
    else if (const auto rawSize = nim_raw::rawPositive(raw, {"size"}))
        size = *rawSize;
    // Any one of these is enough to keep the media. A voice message with only a duration of 3
    // still gives a result; without all four there is nothing to show, and the caller gets none.
    if (url.isEmpty() && name.isEmpty() && size < 1 && (!extras.dur || *extras.dur < 1))
        return std::nullopt;

    ChatMedia media;
    media.url = url;
    media.name = name;
    media.size = size;
    // Dots are removed wherever they stand, so ".JPG" gives "jpg" and "tar.gz" gives "targz". The
    // name supplies the extension only if this leaves nothing.
    media.ext = nim_raw::firstText({attachment.ext, nim_raw::rawString(raw, {"ext"})}).remove(QLatin1Char('.')).toLower();
    if (media.ext.isEmpty() && !name.isEmpty())
        media.ext = fileExtOf(name, QString());
    media.md5 = nim_raw::firstText({attachment.md5, nim_raw::rawString(raw, {"md5"})});
    // Extras that do not fit the kind are dropped here. looseFileMedia relies on this, since it
    // fills them all whatever the kind.
    if (mediaIsVisual(kind)) {
        media.width = extras.width;
        media.height = extras.height;
        const QString thumb = extras.thumbUrl.value_or(QString()).trimmed();
        if (!thumb.isEmpty())
            media.thumbUrl = thumb;
    }
    if (mediaIsTimed(kind))
        media.dur = extras.dur;
    if (localFolders) {
        // The raw path is tried only when the typed one is absent or not a disk path. A typed disk
        // path outside the roots is dropped without trying the raw one.
        auto path = mediaDiskPath(attachment.path);
        if (!path)
            path = mediaDiskPath(nim_raw::rawString(raw, {"path", "filePath"}));
        if (path && localFolders->contains(*path))
            media.localPath = path;
    }
    return media;
}

// A typed width below 1 counts as unknown and gives way to the raw JSON.
std::optional<int> mediaWidth(const NimAttachment &attachment, const std::optional<Json> &raw)
{
    if (attachment.width && *attachment.width >= 1)
        return attachment.width;
    return mediaInt(nim_raw::rawPositive(raw, {"width", "w"}));
}

std::optional<int> mediaHeight(const NimAttachment &attachment, const std::optional<Json> &raw)
{
    if (attachment.height && *attachment.height >= 1)
        return attachment.height;
    return mediaInt(nim_raw::rawPositive(raw, {"height", "h"}));
}

// The typed value and the raw one both go through nimDurationToSeconds, so either may be in
// seconds or milliseconds. A typed value of 0 or less falls through to the raw one.
std::optional<int> mediaDuration(const NimAttachment &attachment, const std::optional<Json> &raw)
{
    if (const auto seconds = nimDurationToSeconds(attachment.duration))
        return seconds;
    return nimDurationToSeconds(nim_raw::rawPositive(raw, {"duration", "dur"}));
}

// Serves attachments whose own type is not a media type while the message kind says they carry
// media. The blank NimAttachment makes fileMedia take its values from the raw JSON alone.
std::optional<ChatMedia> looseFileMedia(const std::optional<Json> &raw, const QString &kind,
                                        const LocalMediaFolders *localFolders)
{
    if (!raw || raw->empty())
        return std::nullopt;
    MediaExtras extras;
    extras.width = mediaInt(nim_raw::rawPositive(raw, {"width", "w"}));
    extras.height = mediaInt(nim_raw::rawPositive(raw, {"height", "h"}));
    extras.dur = nimDurationToSeconds(nim_raw::rawPositive(raw, {"duration", "dur"}));
    extras.thumbUrl = nim_raw::rawString(raw, {"thumbUrl", "thumb_url"});
    return fileMedia(NimAttachment{}, raw, kind, extras, localFolders);
}

std::optional<double> locationAsDouble(const Json &value)
{
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        const double parsed = jsonText(value).trimmed().toDouble(&ok);
        if (ok)
            number = parsed;
    }
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<double> locationRawCoordinate(const std::optional<Json> &raw, const char *key, const char *longKey)
{
    if (!raw)
        return std::nullopt;
    auto found = raw->find(key);
    // Only a missing or null short key leads to the long one. {"lat": null, "latitude": 31.5}
    // gives 31.5, but {"lat": "x", "latitude": 31.5} gives none.
    if (found == raw->end() || found->is_null())
        found = raw->find(longKey);
    if (found == raw->end())
        return std::nullopt;
    return locationAsDouble(*found);
}

// Title and address from the server extension; either may be absent. They outrank the values of
// the attachment itself in locationFrom.
struct LocationExtension
{
    std::optional<QString> title;
    std::optional<QString> address;
};

// Reads the shape {"loc": {"title": ..., "address": ...}}. Blank text, broken JSON or another
// shape gives an empty result, so a bad extension never costs the message its place.
LocationExtension locationServerExt(const std::optional<QString> &serverExtension)
{
    LocationExtension out;
    const QString text = serverExtension.value_or(QString()).trimmed();
    if (text.isEmpty())
        return out;
    const std::optional<Json> decoded = parseJsonIn(text);
    if (!decoded || !decoded->is_object())
        return out;
    const auto loc = decoded->find("loc");
    if (loc == decoded->end() || !loc->is_object())
        return out;
    out.title = nim_raw::rawString(*loc, {"title"});
    out.address = nim_raw::rawString(*loc, {"address"});
    return out;
}

// Shared by location attachments (which bring their own coordinates and address) and other
// attachments of a location message (raw JSON only).
std::optional<ChatLocation> locationFrom(const NimAttachment *typed, const std::optional<Json> &raw,
                                         const std::optional<QString> &serverExtension)
{
    std::optional<double> lat = typed ? typed->latitude : std::nullopt;
    std::optional<double> lng = typed ? typed->longitude : std::nullopt;
    // Resetting a NaN or infinite coordinate gives the raw JSON a chance below. Latitude and
    // longitude are handled separately, so one may be typed and the other raw.
    if (lat && !std::isfinite(*lat))
        lat.reset();
    if (lng && !std::isfinite(*lng))
        lng.reset();
    if (!lat)
        lat = locationRawCoordinate(raw, "lat", "latitude");
    if (!lng)
        lng = locationRawCoordinate(raw, "lng", "longitude");
    // A place needs both coordinates. A title or address alone is not enough.
    if (!lat || !lng)
        return std::nullopt;

    const LocationExtension ext = locationServerExt(serverExtension);
    const QString rawTitle = nim_raw::rawString(raw, {"title"}).value_or(QString());
    const QString rawAddress = nim_raw::rawString(raw, {"address"}).value_or(QString());
    const QString sdkAddress = typed ? typed->address.value_or(QString()).trimmed() : QString();

    ChatLocation location;
    location.lat = *lat;
    location.lng = *lng;
    // An address stands in for a missing title before the default title is used, which is why the
    // address has to be chosen after this line.
    location.title = nim_raw::firstText({ext.title, rawTitle, sdkAddress, rawAddress, kDefaultLocationTitle});
    std::optional<QString> address = ext.address;
    // Without a raw title, the attachment's addresses are candidates for the title only. With raw
    // title "Cafe" and raw address "1 Main St" both are kept; with the address alone, "1 Main St"
    // becomes the title and the address stays unset.
    if (!address && !rawTitle.isEmpty()) {
        if (!rawAddress.isEmpty())
            address = rawAddress;
        else if (!sdkAddress.isEmpty() && sdkAddress != location.title)
            address = sdkAddress;
    }
    // Avoids showing the same line twice. It has to run before the cuts, since a title shortened
    // to 120 units would no longer equal its long address.
    if (address && *address == location.title)
        address.reset();
    location.title = cutToCodeUnits(location.title, 120);
    if (address)
        location.address = cutToCodeUnits(*address, 255);
    return location;
}

// These names appear only in the log line for unparsed locations. The return after the switch
// covers a value outside the enumerators.
QString attachmentTypeName(NimAttachmentKind kind)
{
    switch (kind) {
    case NimAttachmentKind::File: return QStringLiteral("FileAttachment");
    case NimAttachmentKind::Image: return QStringLiteral("ImageAttachment");
    case NimAttachmentKind::Audio: return QStringLiteral("AudioAttachment");
    case NimAttachmentKind::Video: return QStringLiteral("VideoAttachment");
    case NimAttachmentKind::Location: return QStringLiteral("LocationAttachment");
    case NimAttachmentKind::Notification: return QStringLiteral("NotificationAttachment");
    case NimAttachmentKind::Custom: return QStringLiteral("CustomAttachment");
    }
    return QStringLiteral("Attachment");
}

} // namespace

// The result's kind may differ from the one passed in: an image attachment in a message of kind
// "file" gives "image". The kind can also come back without a place or media when too little could
// be read.
NimAttachmentMapping mapNimAttachment(const std::optional<NimAttachment> &attachment, const QString &kind,
                                      const std::optional<QString> &serverExtension,
                                      const LocalMediaFolders *localFolders)
{
    if (!attachment)
        return {kind, std::nullopt, std::nullopt};
    const NimAttachment &a = *attachment;
    const std::optional<Json> raw = nim_raw::rawAttachmentMap(a);
    const QString location = QStringLiteral("location");

    switch (a.kind) {
    case NimAttachmentKind::Image: {
        MediaExtras extras{std::nullopt, mediaHeight(a, raw), nim_raw::rawString(raw, {"thumbUrl", "thumb_url"}), mediaWidth(a, raw)};
        return {QStringLiteral("image"), std::nullopt, fileMedia(a, raw, QStringLiteral("image"), extras, localFolders)};
    }
    case NimAttachmentKind::Audio: {
        MediaExtras extras{mediaDuration(a, raw), std::nullopt, std::nullopt, std::nullopt};
        return {QStringLiteral("audio"), std::nullopt, fileMedia(a, raw, QStringLiteral("audio"), extras, localFolders)};
    }
    case NimAttachmentKind::Video: {
        MediaExtras extras{mediaDuration(a, raw), mediaHeight(a, raw), nim_raw::rawString(raw, {"thumbUrl", "thumb_url"}),
                           mediaWidth(a, raw)};
        return {QStringLiteral("video"), std::nullopt, fileMedia(a, raw, QStringLiteral("video"), extras, localFolders)};
    }
    // The other types have to wait, because a message of kind "location" is tried as a place even
    // when its attachment is, say, a file or custom one.
    default:
        break;
    }

    if (a.kind == NimAttachmentKind::Location) {
        // A location attachment without usable coordinates falls through, to be logged below if
        // the message kind is "location" too.
        if (auto place = locationFrom(&a, raw, serverExtension))
            return {location, std::move(place), std::nullopt};
    } else if (kind == location) {
        if (auto place = locationFrom(nullptr, raw, serverExtension))
            return {location, std::move(place), std::nullopt};
    }
    // Reached for this kind only after both coordinates could not be found. The kind is kept, so
    // the message still counts as a location, just without a place.
    if (kind == location) {
        const bool rawEmpty = !raw || raw->empty();
        debugLog(QStringLiteral("[loc-map] unparsed kind=location class=") + attachmentTypeName(a.kind)
                 + QStringLiteral(" rawEmpty=") + (rawEmpty ? QStringLiteral("true") : QStringLiteral("false")));
        return {kind, std::nullopt, std::nullopt};
    }
    if (a.kind == NimAttachmentKind::File)
        return {QStringLiteral("file"), std::nullopt, fileMedia(a, raw, QStringLiteral("file"), {}, localFolders)};
    // Leaves notification and custom attachments to be read by the message kind. A location
    // attachment is excluded, so its raw JSON is not taken for a file.
    if (a.kind != NimAttachmentKind::Location
        && (kind == QLatin1String("file") || kind == QLatin1String("image") || kind == QLatin1String("video")
            || kind == QLatin1String("audio")))
        return {kind, std::nullopt, looseFileMedia(raw, kind, localFolders)};
    return {kind, std::nullopt, std::nullopt};
}

// The unit is judged by size: below 1000 the value counts as seconds, from 1000 on as
// milliseconds, rounded. So 45 gives 45, 999 gives 999, 1000 gives 1 and 1500 gives 2. Zero and
// negative values give none.
std::optional<int> nimDurationToSeconds(std::optional<qint64> value)
{
    if (!value || *value <= 0)
        return std::nullopt;
    if (*value < 1000)
        return static_cast<int>(*value);
    const qint64 seconds = static_cast<qint64>(std::llround(static_cast<double>(*value) / 1000.0));
    return static_cast<int>(std::clamp<qint64>(seconds, 1, std::numeric_limits<int>::max()));
}

} // namespace orvane
