#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orvane::media {

// How a root folder of the storage scan was found.
enum class StorageRootState {
    folder,  // a real folder (opened)
    missing, // nothing there, or not a folder
    link,    // a symbolic link: never followed
    foreign, // not the user's (only asked when clearing)
    failed,  // could not be read
};

// A root folder opened without following a link at its last step, held by descriptor so that
// nothing below it is reached through a path that could be swapped for a link meanwhile.
class StorageRoot
{
public:
    // `mustOwn`: a folder owned by another user counts as foreign.
    StorageRoot(const QString &path, bool mustOwn);
    ~StorageRoot();
    StorageRoot(const StorageRoot &) = delete;
    StorageRoot &operator=(const StorageRoot &) = delete;

    StorageRootState state() const { return state_; }

    // Called for every regular file: its size and the first folder below the walked folder
    // that holds it (empty for a file directly in it).
    using Visit = std::function<void(qint64 size, const QString &firstFolder)>;

    // Walks the root (or its direct subfolder `child`, when given) without following any
    // link: links, devices and pipes are skipped, folders are entered. With `remove` every
    // regular file is deleted as it is counted; folders stay. The bytes counted, or the user
    // text of the first failure (what was deleted before it stays deleted).
    struct Outcome
    {
        qint64 bytes = 0;
        std::optional<QString> failure;
    };
    Outcome walk(const Visit &visit, bool remove, const QString &child = QString()) const;

private:
    int fd_ = -1;
    StorageRootState state_ = StorageRootState::missing;
};

// A name that stays one entry inside its folder: not empty, ".", "..", nor holding "/" or NUL.
bool storageSingleName(const QString &name);

inline const QString kStorageReadFailed = QStringLiteral("存储空间统计失败");
inline const QString kStorageClearFailed = QStringLiteral("清理失败，部分文件没有删除");
inline const QString kStorageTooDeep = QStringLiteral("文件夹层级过深");
inline const QString kStorageRefused = QStringLiteral("这个位置不是本机用户自己的文件夹，没有清理");

} // namespace orvane::media
