#include "chat/composer/pick_local_file.h"

#include "media/avatar_tiers.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace orvane {

QString fileDialogFilterForAccept(const std::optional<QString> &accept)
{
    QStringList patterns;
    const auto add = [&patterns](const QString &suffix) {
        const QString pattern = QStringLiteral("*.") + suffix.toLower();
        if (!suffix.isEmpty() && !patterns.contains(pattern))
            patterns.append(pattern);
    };
    const QMimeDatabase mimes;
    for (const QString &entry : accept.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = entry.trimmed();
        if (item.startsWith(QLatin1Char('.'))) {
            add(item.mid(1));
        } else if (item.contains(QLatin1Char('/'))) {
            const QMimeType type = mimes.mimeTypeForName(item);
            if (type.isValid())
                for (const QString &suffix : type.suffixes())
                    add(suffix);
        }
    }
    if (patterns.isEmpty())
        return {};
    const QString label = isImageAccept(accept) ? QStringLiteral("图片") : QStringLiteral("文件");
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(std::shared_ptr<FileDialogPort> dialogs,
                                                          std::optional<QString> accept)
{
    FileDialogRequest request;
    request.title = isImageAccept(accept) ? QStringLiteral("选择图片") : QStringLiteral("选择文件");
    request.filter = fileDialogFilterForAccept(accept);
    request.allowMultiple = false;
    auto opening = dialogs->open(request);
    const QStringList paths = co_await opening;
    if (paths.isEmpty())
        co_return std::nullopt;
    const QFileInfo info(paths.first());
    if (!info.isFile())
        co_return std::nullopt;
    PickedLocalFile file;
    file.name = info.fileName();
    file.path = info.filePath();
    file.size = info.size();
    co_return file;
}

} // namespace orvane
