#pragma once

#include "core/records/speak_span.h"
#include "teams/console/team_image_pick.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace orvane {

// The pages and the picker the management console reaches through its host. Each page seam
// pushes its page over `from` and completes when that page closed; a seam the host leaves
// empty leaves its row without an effect.
struct TeamConsoleSeams
{
    // "全部成员": the members page (the console reloads after it).
    std::function<QCoro::Task<void>(QWidget *from, QString teamId)> openMembers;
    // "入群申请": the join requests page.
    std::function<QCoro::Task<void>(QWidget *from, QString teamId)> openJoinRequests;
    // "设置管理员": the manager picker (the console reloads after it).
    std::function<QCoro::Task<void>(QWidget *from, QString teamId)> openAdminPicker;
    // "发言时段": the speaking windows page with the team's effective windows (reload after).
    std::function<QCoro::Task<void>(QWidget *from, QString teamId, QList<SpeakSpan> windows)> openSpeakWindows;
    // The picture picker of "换群头像" and of the owner's picture sends (the desktop passes
    // teamImagePickOver of its file dialogs); none: picking gives nothing.
    TeamImagePick pickImage;
    // A picked file's bytes; readTeamPickedBytes when none.
    std::function<QCoro::Task<QByteArray>(PickedLocalFile file)> readBytes;
};

} // namespace orvane
