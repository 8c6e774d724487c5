#pragma once

#include "core/transport/errors.h"
#include "media/pictures/avatar_encode.h"
#include "media/pictures/avatar_tiers.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace orvane {

class DskFilePickerMemory;

// Why a new avatar could not be had from the picked file; the message is a user text.
class DskAvatarFailure : public Failure {
public:
    using Failure::Failure;
};

inline const QString kDskAvatarUnreadable = QStringLiteral("没有读到图片");
inline const QString kDskAvatarUndecodable = QStringLiteral("这张图打不开，换一张试试");

// Lets the user pick one file and gives the 640 tier of it; none when nothing was picked or
// the file is empty. Fails with DskAvatarFailure. The file is read off the UI thread.
QCoro::Task<std::optional<QByteArray>> dskPickAvatarJpeg(std::shared_ptr<DskFilePickerMemory> picker);

// The pick as the avatar pages take it: the bytes, or the refusal to show; neither when nothing
// was picked or the decoder gave up on a damaged file.
struct DskAvatarPick
{
    std::optional<QByteArray> bytes;
    std::optional<QString> refusal;
};
QCoro::Task<DskAvatarPick> dskPickAvatar(std::shared_ptr<DskFilePickerMemory> picker);

} // namespace orvane
