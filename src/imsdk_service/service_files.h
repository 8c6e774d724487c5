#pragma once

#include "imsdk/nim_storage_records.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <utility>

namespace orvane {

class ServiceStore;

// The service's file storage: uploaded files by URL, and the transcripts that the speech
// recogniser knows, by the MD5 of the audio.
class ServiceFiles
{
public:
    struct File
    {
        QByteArray bytes;
        QString name;
        QString scene;
        QString url;
        QString uploader; // the account that uploaded it; empty for the service's own
    };

    // Loads the store's files and transcripts; null keeps them in memory only.
    explicit ServiceFiles(ServiceStore *store = nullptr);

    // Where every storage URL starts ("https://host" or "http://host:port"): a service on a
    // port serves its files there, so that the URLs it gives out resolve.
    const QString &baseUrl() const { return baseUrl_; }
    void setBaseUrl(QString baseUrl) { baseUrl_ = std::move(baseUrl); }

    // The address is "<base>/<scene>/<key>/<file name>", scene and name percent-encoded, the
    // key 128 random bits in hex: whoever holds the address was handed it by the uploader or
    // in a message, and nobody finds a file by counting.
    QString store(const QByteArray &bytes, const QString &fileName, const QString &scene,
                  const QString &uploader = QString());
    // The file of an address this storage gave out (its key decides); none for anything else.
    const File *find(const QString &url) const;
    // The random key of an address of this storage's form, whoever gave it out; empty when the
    // text has no key where an address keeps it. Messages that carry a file are found by it.
    static QString keyOf(const QString &url);
    // The thumbnail address of a stored image; none for a URL of another storage.
    std::optional<QString> thumbnailUrl(const QString &url, NimSize size) const;

    void setTranscript(const QByteArray &audio, const QString &text);
    std::optional<QString> transcript(const QByteArray &audio) const;

private:
    ServiceStore *store_;
    QString baseUrl_ = QStringLiteral("https://nos.im-service.example");
    std::map<QString, File> files_; // by key
    std::map<QByteArray, QString> transcripts_;
};

} // namespace orvane
