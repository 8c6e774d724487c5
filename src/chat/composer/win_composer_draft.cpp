#include "chat/composer/win_composer_draft.h"

#include <QHash>
#include <chrono>

namespace orvane {

namespace {

// Microseconds since the epoch, raised by one when the clock has not moved since the last
// id: the same file dropped twice in one merge still gets two ids.
qint64 draftIdMicros()
{
    static qint64 last = 0;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    last = now > last ? now : last + 1;
    return last;
}

QString draftId(const char *prefix, qint64 size, const QString &path, const QString &name)
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(QLatin1String(prefix))
        .arg(size)
        .arg(qHash(path))
        .arg(qHash(name))
        .arg(draftIdMicros());
}

} // namespace

QString winComposerImageId(qint64 byteCount, const QString &sourcePath, const QString &name)
{
    return draftId("img", byteCount, sourcePath, name);
}

QString winComposerFileId(qint64 byteSize, const QString &path, const QString &name)
{
    return draftId("file", byteSize, path, name);
}

QString dskBaseName(const QString &path)
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
    return base.isEmpty() ? QStringLiteral("file") : base;
}

} // namespace orvane
