#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvane {

class Clock;
class DevDatabase;

// One published sensitive-word list: the file the clients download and what its meta says.
struct DevSensitiveList
{
    QByteArray bytes;  // one word a line, UTF-8
    QString sha256;    // lower-case hex of the bytes
    QString updatedAt; // ISO time it was set
    qint64 count = 0;  // words, comment lines left out

    // The clients take the version for the digest's first 12 characters, so a new list is
    // always a new version and the same list the same one.
    QString version() const { return sha256.left(12); }
};

// The word list the server serves: a few harmless development words until the administrator
// replaces them; a replaced list is kept in the state file.
class DevSensitiveWords
{
public:
    DevSensitiveWords(DevDatabase &db, const Clock &clock);

    std::shared_ptr<const DevSensitiveList> current() const { return current_; }
    // Keeps the words (checked by the admin command) as the new list and answers it.
    std::shared_ptr<const DevSensitiveList> replace(const QStringList &words);

private:
    DevDatabase &db_;
    const Clock &clock_;
    std::shared_ptr<const DevSensitiveList> current_;
};

} // namespace orvane
