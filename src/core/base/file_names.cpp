/*
 * Reduces a file name or path to its last segment or to its extension; fileExtOf() works on the
 * result of fileNameOnly(), so a dot in a folder name never counts.
 */
#include "core/base/file_names.h"

#include "core/base/text_cut.h"

namespace orvane {

QString fileNameOnly(const QString &name)
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf() gives -1, and mid(0) keeps the whole name.
    QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    last.remove(QChar(u'\0'));
    if (last.isEmpty())
        return QStringLiteral("file");
    return cutToCodeUnits(last, 255);
}

QString fileExtOf(const QString &name, const QString &fallback)
{
    const QString base = fileNameOnly(name);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    QString ext;
    if (dot >= 0 && dot + 1 < base.size())
        ext = base.mid(dot + 1).toLower();
    if (ext.isEmpty())
        ext = fallback;
    return cutToCodeUnits(ext, 16);
}

} // namespace orvane
