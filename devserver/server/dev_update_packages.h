#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace orvane {

// What the server answers to a download of one package, after any "range" header.
struct DevPackageRange
{
    int status = 200;      // 200 whole, 206 one range, 416 nothing satisfiable
    qint64 first = 0;      // the first byte sent (206)
    qint64 length = 0;     // bytes sent
    QByteArray contentRange; // the "content-range" value for 206 and 416; empty for 200

    bool operator==(const DevPackageRange &) const = default;
};

// Reads a "range" header against a file of `size` bytes: one "bytes=a-b", "bytes=a-" or
// "bytes=-n" range gives 206 when it starts inside the file and 416 when it starts at or past
// the end; an absent, malformed or multiple-range header is ignored and gives 200 whole.
DevPackageRange devPackageRange(const QByteArray &rangeHeader, qint64 size);

// The update packages the server keeps for downloads at "/updates/<name>": files in a folder
// of the server's own (mode 0700, files 0600, no link followed), one name each.
class DevUpdatePackages
{
public:
    explicit DevUpdatePackages(QString folder);

    // The largest package kept.
    static constexpr qint64 kMaxPackageBytes = qint64(64) << 20;

    // A name is one path segment: letters, digits, ".", "_" and "-" only, at most 128 of
    // them, neither "." nor "..".
    static bool validName(const QString &name);

    const QString &folder() const { return folder_; }
    // Keeps the bytes under the name, replacing an earlier package of that name. Fails with
    // Failure on a refused name, a package over the limit or a disk error.
    void store(const QString &name, const QByteArray &bytes);
    // A download of a kept package as the "range" header asks, read from one opening of the
    // file: the range and its bytes (none for 416). None when the name is refused or nothing
    // regular is kept under it.
    struct Served
    {
        DevPackageRange range;
        QByteArray bytes;
    };
    std::optional<Served> serve(const QString &name, const QByteArray &rangeHeader) const;

private:
    QString pathOf(const QString &name) const;

    QString folder_;
};

} // namespace orvane
