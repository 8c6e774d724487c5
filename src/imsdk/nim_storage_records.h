#pragma once

#include <QString>
#include <optional>

namespace orvane {

// The storage scene of every chat upload.
inline QString nimDefaultScene() { return QStringLiteral("nim_default_im"); }

struct NimUploadFileParams
{
    QString filePath;
    std::optional<QString> sceneName;
};

struct NimUploadFileTask
{
    QString taskId;
    NimUploadFileParams params;
};

struct NimSize
{
    int width = 0;
    int height = 0;
};

} // namespace orvane
