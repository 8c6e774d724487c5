#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The folders whose files this program wrote itself (its downloads and caches). A local
// path read from a message attachment is only believed when it lies inside one of them:
// the attachment was written by whoever sent the message.
class LocalMediaFolders
{
public:
    LocalMediaFolders() = default;
    explicit LocalMediaFolders(QStringList roots);

    // The program's own folders: the user's cache folder and application-data folder of
    // this program (the IM SDK's downloads and the chat caches live below them).
    static LocalMediaFolders program();

    // Whether the absolute path, once "." and ".." are resolved (and links, when the file
    // exists), lies strictly inside one of the roots. Relative paths never do.
    bool contains(const QString &path) const;

    const QStringList &roots() const { return roots_; }

private:
    QStringList roots_;
};

} // namespace orvane
