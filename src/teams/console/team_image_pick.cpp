#include "teams/console/team_image_pick.h"

#include "chat/composer/pick_local_file.h"
#include "media/files/picked_file_reading.h"

namespace orvane {

TeamImagePick teamImagePickOver(std::shared_ptr<FileDialogPort> dialogs)
{
    return [dialogs](QString accept) -> QCoro::Task<std::optional<PickedLocalFile>> {
        if (!dialogs)
            return []() -> QCoro::Task<std::optional<PickedLocalFile>> { co_return std::nullopt; }();
        return pickLocalFile(dialogs, std::move(accept));
    };
}

QCoro::Task<QByteArray> readTeamPickedBytes(PickedLocalFile file)
{
    QByteArray bytes;
    try {
        bytes = co_await readPickedBytes(std::move(file), QStringLiteral("image"));
    } catch (const std::exception &) {
        // An unreadable file reads as empty, which the console refuses with its own text.
        bytes.clear();
    }
    co_return bytes;
}

} // namespace orvane
