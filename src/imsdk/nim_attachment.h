#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

enum class NimAttachmentKind { File, Image, Audio, Video, Location, Notification, Custom };

// Values fixed by the IM service.
enum class NimAttachmentUploadState { Unknown = 0, Succeeded = 1, Failed = 2, Uploading = 3 };

// The notification types of team and super-team notification messages.
enum class NimNotificationType {
    TeamInvite,
    TeamKick,
    TeamLeave,
    TeamUpdateInfo,
    TeamDismiss,
    TeamApplyPassed,
    TeamOwnerTransfer,
    TeamAddManager,
    TeamRemoveManager,
    TeamInviteAccepted,
    TeamMuteMember,
    SuperTeamInvite,
    SuperTeamKick,
    SuperTeamLeave,
    SuperTeamUpdateInfo,
    SuperTeamDismiss,
    SuperTeamApplyPassed,
    SuperTeamOwnerTransfer,
    SuperTeamAddManager,
    SuperTeamRemoveManager,
    SuperTeamInviteAccepted,
    SuperTeamMuteMember,
    Other,
};

// The team operation code the service writes as "ope" into a notification's raw JSON;
// none for notification types without one.
std::optional<int> nimTeamOperationCode(NimNotificationType type);

// A typed attachment. Every attachment carries its raw JSON text; the typed fields that a
// kind does not have stay empty.
struct NimAttachment
{
    NimAttachmentKind kind = NimAttachmentKind::Custom;
    QString raw;

    // file, image, audio and video
    std::optional<QString> path;
    std::optional<QString> url;
    std::optional<QString> md5;
    std::optional<QString> ext;
    std::optional<QString> name;
    std::optional<QString> sceneName;
    std::optional<qint64> size;
    std::optional<int> width;      // image, video
    std::optional<int> height;     // image, video
    std::optional<qint64> duration; // audio, video: milliseconds
    NimAttachmentUploadState uploadState = NimAttachmentUploadState::Unknown;

    // location
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> address;

    // notification
    std::optional<NimNotificationType> notificationType;
    QStringList targetIds;

    bool operator==(const NimAttachment &) const = default;
};

} // namespace orvane
