#pragma once

#include "core/transport/http_byte_range.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace orvane {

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
        HttpByteRange range;
        QByteArray bytes;
    };
    std::optional<Served> serve(const QString &name, const QByteArray &rangeHeader) const;

private:
    QString pathOf(const QString &name) const;

    QString folder_;
};

} // namespace orvane
