#include "chat/composer/dsk_save_io.h"

#include "chat/composer/win_composer_draft.h"
#include "core/transport/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {
namespace {

bool dskCopyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (in.error() != QFileDevice::NoError || out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

QString dskSaveSuggestion(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        // Control characters (line breaks, NUL) have no place in a file name.
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    clean = dskBaseName(clean).trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("file");
    return clean;
}

QCoro::Task<std::optional<QString>> dskPickSavePath(std::shared_ptr<FileDialogPort> dialogs, QString suggestedName)
{
    if (!dialogs)
        co_return std::nullopt;
    const std::optional<QString> path = co_await dialogs->save(QStringLiteral("另存为"), dskSaveSuggestion(suggestedName));
    if (!path || path->trimmed().isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<void> dskSaveChatFileAs(std::shared_ptr<FileDialogPort> dialogs, ChatFileLocalCopy localCopy,
                                    QString localPath, QString name, QString url)
{
    if (!dialogs)
        co_return;
    const QString source = co_await localCopy(localPath, url);
    const std::optional<QString> target = co_await dskPickSavePath(dialogs, name);
    if (!target || QFileInfo(*target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        co_return;
    // The dialog has asked about replacing an existing file; it is replaced only by a whole
    // copy (written beside it, then renamed over it), never lost to a copy that failed.
    if (!dskCopyWhole(source, *target))
        throw StateError(QStringLiteral("保存失败"));
}

} // namespace orvane
