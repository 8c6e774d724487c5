#pragma once

#include <QString>
#include <exception>

namespace orvane {

inline const QString kFileTooLargeText = QStringLiteral("文件过大（>100MB）");

// The user text of a failure while a file is picked or checked before it is sent in a chat.
QString filePrecheckMessage(const std::exception &failure);
QString filePrecheckMessage(const std::exception_ptr &failure);

} // namespace orvane
