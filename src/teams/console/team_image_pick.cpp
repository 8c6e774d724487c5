#include "teams/console/team_image_pick.h"

#include "chat/composer/file_dialog_port.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

constexpr qint64 kTeamReadInPlaceBytes = 1'048'576;

QByteArray readTeamPickedWhole(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// "图片 (*.jpg *.png)" from the accept list's extensions; the MIME types say the same.
QString teamDialogFilter(const QString &accept)
{
    QStringList patterns;
    for (const QString &part : accept.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (item.startsWith(QLatin1Char('.')) && item.size() > 1)
            patterns.append(QLatin1Char('*') + item);
    }
    return QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

TeamImagePick teamImagePickOver(std::shared_ptr<FileDialogPort> dialogs)
{
    return [dialogs](QString accept) -> QCoro::Task<std::optional<PickedLocalFile>> {
        if (!dialogs)
            co_return std::nullopt;
        FileDialogRequest request;
        request.title = QStringLiteral("选择图片");
        request.filter = teamDialogFilter(accept);
        request.allowMultiple = false;
        const QStringList paths = co_await dialogs->open(request);
        if (paths.isEmpty())
            co_return std::nullopt;
        const QFileInfo info(paths.first());
        if (!info.isFile())
            co_return std::nullopt;
        PickedLocalFile picked;
        picked.name = info.fileName();
        picked.path = info.filePath();
        picked.size = info.size();
        co_return picked;
    };
}

QCoro::Task<QByteArray> readTeamPickedBytes(PickedLocalFile file)
{
    if (file.bytes)
        co_return *file.bytes;
    if (file.path.isEmpty())
        co_return QByteArray();
    if (QFileInfo(file.path).size() <= kTeamReadInPlaceBytes)
        co_return readTeamPickedWhole(file.path);
    QByteArray bytes;
    try {
        bytes = co_await QtConcurrent::run(&readTeamPickedWhole, file.path);
    } catch (...) {
        bytes.clear();
    }
    co_return bytes;
}

} // namespace orvane
