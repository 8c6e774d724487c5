#pragma once

#include "imsdk/nim_storage_records.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace orvane {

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
    };

    // The host of every storage URL.
    static QString host();

    QString store(const QByteArray &bytes, const QString &fileName, const QString &scene);
    const File *find(const QString &url) const;
    // The thumbnail address of a stored image; none for a URL of another storage.
    std::optional<QString> thumbnailUrl(const QString &url, NimSize size) const;

    void setTranscript(const QByteArray &audio, const QString &text);
    std::optional<QString> transcript(const QByteArray &audio) const;

private:
    std::map<QString, File> files_;
    std::map<QByteArray, QString> transcripts_;
    quint64 nextId_ = 1;
};

} // namespace orvane
