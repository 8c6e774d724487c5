#include "chat/composer/pick_local_file.h"

namespace orvane {

QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(std::shared_ptr<FileDialogPort> dialogs,
                                                          std::optional<QString> accept)
{
    // The frame owns the channel for the whole pick.
    media::DesktopPhotoChannel photo(std::move(dialogs));
    co_return co_await pickLocalFile(photo, std::move(accept));
}

} // namespace orvane
