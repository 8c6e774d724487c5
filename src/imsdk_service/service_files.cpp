#include "imsdk_service/service_files.h"

#include "imsdk_service/service_store.h"
#include "imsdk_wire/wire_codec.h"

#include <QCryptographicHash>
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
} // namespace

ServiceFiles::ServiceFiles(ServiceStore *store) : store_(store)
{
    if (!store_)
        return;
    for (const ServiceStore::Record &record : store_->load(StoreKind::File)) {
        File file;
        if (!wireMember(record.body, "name", file.name) || !wireMember(record.body, "scene", file.scene))
            store_->refuse(StoreKind::File, record.id);
        file.bytes = record.data;
        files_[record.id] = std::move(file);
    }
    for (const ServiceStore::Record &record : store_->load(StoreKind::Transcript)) {
        QString text;
        const QByteArray md5 = QByteArray::fromHex(record.id.toLatin1());
        if (!wireMember(record.body, "text", text) || md5.size() != 16)
            store_->refuse(StoreKind::Transcript, record.id);
        transcripts_[md5] = text;
    }
    nextId_ = std::max<quint64>(nextId_, store_->counter(StoreCounter::NextFileId).value_or(0));
}

QString ServiceFiles::store(const QByteArray &bytes, const QString &fileName, const QString &scene)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("file") : fileName;
    const QString url = QStringLiteral("%1/%2/%3/%4")
                            .arg(baseUrl_, QString::fromLatin1(QUrl::toPercentEncoding(scene)))
                            .arg(nextId_++)
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)));
    files_[url] = File{bytes, name, scene};
    if (store_) {
        store_->put(StoreKind::File, url, Json{{"name", utf8(name)}, {"scene", utf8(scene)}}, bytes);
        store_->setCounter(StoreCounter::NextFileId, qint64(nextId_));
    }
    return url;
}

const ServiceFiles::File *ServiceFiles::find(const QString &url) const
{
    auto it = files_.find(serviceFilesBase(url));
    return it == files_.end() ? nullptr : &it->second;
}

std::optional<QString> ServiceFiles::thumbnailUrl(const QString &url, NimSize size) const
{
    if (!files_.count(url) || size.width < 1 || size.height < 1)
        return std::nullopt;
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
