/*
 * Keeps uploaded files and audio transcripts in two maps, which the constructor fills from the
 * store when there is one. store() puts a file under a fresh random key and builds its address
 * from scene, key and name; find() takes such an address apart again and compares all three.
 * thumbnailUrl() relies on find() and adds a processing instruction, which find() cuts off again.
 * Transcripts are looked up by a digest of the audio bytes, so the same bytes give the same text
 * whatever file they came from.
 */
#include "imsdk_service/service_files.h"

#include "core/base/json_read.h"
#include "imsdk_service/service_store.h"
#include "imsdk_wire/wire_codec.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace orvane {

namespace {
QByteArray serviceFilesMd5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Everything after the query mark is a processing instruction, not part of the file.
QString serviceFilesBase(const QString &url)
{
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    return mark < 0 ? url : url.left(mark);
}

// Four 32-bit words are 16 bytes, which toHex() writes as 32 lower-case digits, the exact form
// serviceFilesIsKey() accepts. The words come from the system's generator, so keys do not follow
// from earlier ones.
QString serviceFilesNewKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

bool serviceFilesIsKey(QStringView text)
{
    return text.size() == 32
           && std::all_of(text.begin(), text.end(), [](QChar c) {
                  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
              });
}

// An empty scene would leave an empty path segment. The stored file keeps the scene as given, so
// find() has to apply this mapping again before it compares.
QString serviceFilesSceneSegment(const QString &scene)
{
    return scene.isEmpty() ? QStringLiteral("default") : scene;
}

QString serviceFilesDecoded(const QString &segment)
{
    return QUrl::fromPercentEncoding(segment.toLatin1());
}
} // namespace

ServiceFiles::ServiceFiles(ServiceStore *store) : store_(store)
{
    if (!store_)
        return;
    for (const ServiceStore::Record &record : store_->load(StoreKind::File)) {
        File file;
        if (!wireMember(record.body, "name", file.name) || !wireMember(record.body, "scene", file.scene))
            store_->refuse(StoreKind::File, record.id);
        // Files stored under counted addresses stay unreachable: their addresses could be guessed.
        const QString key = record.id.section(QLatin1Char('/'), -2, -2);
        // The name is the last segment and the key the one before it: ".../default/<key>/a.png"
        // gives <key>. A slash inside the name is "%2F" and does not shift the count.
        if (!serviceFilesIsKey(key))
            continue;
        // Files stored before uploaders were kept have none: only readers of a message that
        // carries them get them.
        if (const Json *uploader = jsonMember(record.body, "uploader"); uploader && uploader->is_string())
            file.uploader = jsonText(*uploader);
        file.bytes = record.data;
        file.url = record.id;
        files_[key] = std::move(file);
    }
    for (const ServiceStore::Record &record : store_->load(StoreKind::Transcript)) {
        QString text;
        // fromHex() skips characters that are not hex digits, so a damaged id shows up as a length
        // other than the 16 bytes of an MD5.
        const QByteArray md5 = QByteArray::fromHex(record.id.toLatin1());
        if (!wireMember(record.body, "text", text) || md5.size() != 16)
            store_->refuse(StoreKind::Transcript, record.id);
        transcripts_[md5] = text;
    }
}

QString ServiceFiles::store(const QByteArray &bytes, const QString &fileName, const QString &scene,
                           const QString &uploader)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("file") : fileName;
    const QString safeScene = serviceFilesSceneSegment(scene);
    QString key = serviceFilesNewKey();
    while (files_.count(key))
        key = serviceFilesNewKey();
    // Joined, not formatted: an encoded scene or name holds "%2F" and the like, which a later
    // QString::arg would take for its own placeholders.
    const QString url = baseUrl_ + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(safeScene))
                        + QLatin1Char('/') + key + QLatin1Char('/')
                        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    files_[key] = File{bytes, name, scene, url, uploader};
    if (store_) {
        const Json body{{"name", utf8(name)}, {"scene", utf8(scene)}, {"uploader", utf8(uploader)}};
        store_->put(StoreKind::File, url, body, bytes);
    }
    return url;
}

// The pointer leads into the map, whose entries stay in place when others are added.
const ServiceFiles::File *ServiceFiles::find(const QString &url) const
{
    // The key finds the file; scene and name must be the ones it was stored under, however a
    // client encoded them.
    const QString prefix = baseUrl_ + QLatin1Char('/');
    if (!url.startsWith(prefix) || url.contains(QLatin1Char('#')))
        return nullptr;
    // Split before decoding: "default/<key>/a%2Fb.png" has three parts and its name decodes to
    // "a/b.png". Decoding first would make four parts and lose the file.
    const QStringList parts = serviceFilesBase(url).mid(prefix.size()).split(QLatin1Char('/'));
    if (parts.size() != 3 || !serviceFilesIsKey(parts[1]))
        return nullptr;
    auto it = files_.find(parts[1]);
    if (it == files_.end() || serviceFilesDecoded(parts[0]) != serviceFilesSceneSegment(it->second.scene)
        || serviceFilesDecoded(parts[2]) != it->second.name)
        return nullptr;
    return &it->second;
}

// Counts from the end and ignores the base, so an address given out under another base still
// yields its key.
QString ServiceFiles::keyOf(const QString &url)
{
    const QStringList parts = serviceFilesBase(url).split(QLatin1Char('/'));
    const QString key = parts.size() >= 3 ? parts[parts.size() - 2] : QString();
    return serviceFilesIsKey(key) ? key : QString();
}

std::optional<QString> ServiceFiles::thumbnailUrl(const QString &url, NimSize size) const
{
    if (url.contains(QLatin1Char('?')) || !find(url) || size.width < 1 || size.height < 1)
        return std::nullopt;
    // arg() applies to the literal alone, so percent signs in the address stay as they are. A size
    // of 200 by 100 gives "?imageView&thumbnail=200x100".
    return url + QStringLiteral("?imageView&thumbnail=%1x%2").arg(size.width).arg(size.height);
}

void ServiceFiles::setTranscript(const QByteArray &audio, const QString &text)
{
    const QByteArray md5 = serviceFilesMd5(audio);
    transcripts_[md5] = text;
    if (store_)
        store_->put(StoreKind::Transcript, QString::fromLatin1(md5.toHex()), Json{{"text", utf8(text)}});
}

std::optional<QString> ServiceFiles::transcript(const QByteArray &audio) const
{
    auto it = transcripts_.find(serviceFilesMd5(audio));
    if (it == transcripts_.end())
        return std::nullopt;
    return it->second;
}

} // namespace orvane
