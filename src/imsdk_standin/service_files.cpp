/*
 * Keeps uploaded bytes under URLs it makes up itself, and transcripts under the MD5 of their
 * audio. The URL from store() is the key for find() and thumbnailUrl(); transcripts stand apart,
 * so their audio need not have been stored.
 */
#include "imsdk_standin/service_files.h"

#include <QCryptographicHash>
#include <QUrl>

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

QString ServiceFiles::host() { return QStringLiteral("nos.im-service.example"); }

QString ServiceFiles::store(const QByteArray &bytes, const QString &fileName, const QString &scene)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("file") : fileName;
    // The running number keeps uploads of the same name apart. Encoding turns a "?" in the name
    // into %3F, so find() doesn't cut the URL there.
    const QString url = QStringLiteral("https://%1/%2/%3/%4")
                            .arg(host(), QString::fromLatin1(QUrl::toPercentEncoding(scene)))
                            .arg(nextId_++)
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)));
    files_[url] = File{bytes, name, scene};
    return url;
}

// Ignores a query, so a thumbnail address finds the original file, full size.
const ServiceFiles::File *ServiceFiles::find(const QString &url) const
{
    auto it = files_.find(serviceFilesBase(url));
    return it == files_.end() ? nullptr : &it->second;
}

// Takes the URL exactly as store() gave it: one that already has a query gets nothing, nor does a
// side below 1.
std::optional<QString> ServiceFiles::thumbnailUrl(const QString &url, NimSize size) const
{
    if (!files_.count(url) || size.width < 1 || size.height < 1)
        return std::nullopt;
    return url + QStringLiteral("?imageView&thumbnail=%1x%2").arg(size.width).arg(size.height);
}

void ServiceFiles::setTranscript(const QByteArray &audio, const QString &text)
{
    transcripts_[serviceFilesMd5(audio)] = text;
}

std::optional<QString> ServiceFiles::transcript(const QByteArray &audio) const
{
    auto it = transcripts_.find(serviceFilesMd5(audio));
    if (it == transcripts_.end())
        return std::nullopt;
    return it->second;
}

} // namespace orvane
