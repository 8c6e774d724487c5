// Names and addresses from outside: a peer's file name, a download's link, an id in a URL
// path, a link to open, the IM service's address, a host that serves the brand's files.
// A name made for our folders is one segment (never "", "." or "..", no separator), at most
// 255 UTF-8 bytes, and stays inside its folder; a path segment decodes back to its id; only
// http(s) links open, and the IM link is a WebSocket address.

#include "fuzz_target.h"

#include "core/base/brand.h"
#include "core/base/file_names.h"
#include "core/transport/core_url.h"
#include "core/transport/core_exception.h"
#include "imsdk_client/net/im_link_url.h"
#include "media/files/cache_files.h"
#include "update/download/update_file_name.h"
#include "update/url_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

bool oneSegment(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

// A name for one of our folders: one segment, short enough for any file system, and a path
// inside the folder.
void checkFolderName(const QString &folder, const QString &name)
{
    FUZZ_CHECK(oneSegment(name));
    FUZZ_CHECK(name.toUtf8().size() <= 255);
    const std::optional<QString> path = orvane::media::pathInsideFolder(folder, name);
    FUZZ_CHECK(path.has_value());
    FUZZ_CHECK(QFileInfo(*path).absolutePath() == folder);
}

} // namespace

ORVANE_FUZZ_TARGET(names, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    static const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/orvane-fuzz-names-XXXXXX"));
    static const QString folder = QFileInfo(scratch.path()).canonicalFilePath();
    orvane::fuzz::Input input(data, size);
    const QString second = QString::fromUtf8(input.piece(64));
    const QString text = QString::fromUtf8(input.rest());

    const QString shown = orvane::fileNameOnly(text);
    FUZZ_CHECK(!shown.isEmpty() && shown.size() <= 255);
    FUZZ_CHECK(!shown.contains(QLatin1Char('/')) && !shown.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!shown.contains(QChar(u'\0')));

    checkFolderName(folder, orvane::media::safeCacheFileName(text));
    checkFolderName(folder, orvane::media::safeCacheFileName(shown));
    checkFolderName(folder, orvane::updateFileNameFor(text, second, QStringLiteral("orvane")));
    // The raw text as an entry name: a path, when given, is inside the folder.
    if (const std::optional<QString> raw = orvane::media::pathInsideFolder(folder, text))
        FUZZ_CHECK(QFileInfo(*raw).absolutePath() == folder && oneSegment(text));

    try {
        const QString segment = orvane::encodePathSegment(text);
        FUZZ_CHECK(oneSegment(segment) && !segment.contains(QLatin1Char('?')) && !segment.contains(QLatin1Char('#')));
        FUZZ_CHECK(QUrl::fromPercentEncoding(segment.toUtf8()) == text);
    } catch (const orvane::CoreException &) {
        FUZZ_CHECK(text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."));
    }

    const QUrl link(text.trimmed(), QUrl::StrictMode);
    if (orvane::externalUrlAllowed(link)) {
        const QString scheme = link.scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_CHECK(!link.host().isEmpty());
    }
    if (const std::optional<QUrl> im = orvane::imLinkUrlOf(text)) {
        const QString scheme = im->scheme().toLower();
        FUZZ_CHECK(im->isValid() && !im->host().isEmpty());
        FUZZ_CHECK(scheme == QLatin1String("ws") || scheme == QLatin1String("wss"));
    }
    if (orvane::brandFilesHostAllowed(text))
        FUZZ_CHECK(!text.trimmed().isEmpty());
    return 0;
}
