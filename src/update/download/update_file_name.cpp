#include "update/download/update_file_name.h"

#include "core/base/brand.h"

#include <QStringList>
#include <QUrl>

namespace orvane {

QString updateFileNameCharacters(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-';
        if (!allowed)
            c = QLatin1Char('_');
    }
    return safe;
}

namespace {

// The most a file system takes in one name. The name is ASCII by now, one byte a character;
// a longer one keeps its end, where its type is.
constexpr qsizetype kUpdateFileNameMost = 255;

QString updateFileNameCut(const QString &name)
{
    return name.size() > kUpdateFileNameMost ? name.right(kUpdateFileNameMost) : name;
}

} // namespace

QString updateFileNameFor(const QString &url, const QString &version, const QString &brandId)
{
    // Segments of the decoded path: "a%20b.apk" is the name "a b.apk" before the rule.
    const QStringList segments = QUrl(url.trimmed()).path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString name = segments.isEmpty() ? QString() : updateFileNameCut(updateFileNameCharacters(segments.last()));
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('.')))
        return name;
    // A Debian package: this program installs nothing else. The brand id and the version pass
    // the same rule, so the name can never leave the folder.
    const QString fallback =
        updateFileNameCut(updateFileNameCharacters(brandId + QLatin1Char('-') + version.trimmed() + QStringLiteral(".deb")));
    return fallback.startsWith(QLatin1Char('.')) ? QLatin1Char('_') + fallback.mid(1) : fallback;
}

QString updateFileNameFor(const QString &url, const QString &version)
{
    return updateFileNameFor(url, version, Brand::current().id);
}

} // namespace orvane
