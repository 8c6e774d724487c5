#pragma once

#include "home_api/home_pages.h"
#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "desktop/panes/teams/dsk_owner_send_form.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"
#include "desktop/ports/dsk_port_records.h"
#include "desktop/shell/dsk_boards.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class Clock;
class PersonNameBook;
struct DskLiveBoardSources;

// What the team board reaches of the live home and the window. Every member is read when an
// action starts; one that is not set does nothing (a snack, a rename of the opened row) or
// gives nothing (no row, no friends, no picture, a dialog left).
struct DskLiveTeamHost
{
    std::function<std::optional<ConversationSummary>()> openedRow;
    std::function<LiveHomeArgs()> args; // the core client, the session and the uploader
    std::function<QList<FriendInfo>()> friends; // the roster as loaded, without this run's remarks
    DskFaceResolver face;
    std::function<bool()> mounted;
    const PersonNameBook *names = nullptr; // none names members without the book
    const Clock *clock = nullptr;          // the system clock when none

    std::function<void(const QString &text)> snack;
    // Shows the opened row (and every list row of its key) under a new team name.
    std::function<void(const QString &name)> applyOpenedTeamName;
    // The row actions on the opened row: do not disturb, and clearing its history.
    std::function<QCoro::Task<void>(bool muted)> muteOpened;
    std::function<void()> clearOpened;

    // One picture from the native picker; none when nothing was chosen.
    std::function<QCoro::Task<std::optional<DskPickedFile>>()> pickImage;
    // A picked file's bytes; the file read at once when none.
    std::function<QCoro::Task<QByteArray>(QString path)> readBytes;
    // The dialogs; by default over the anchor's window (none: the dialog gives nothing).
    std::function<QWidget *()> anchor;
    std::function<QCoro::Task<std::optional<QStringList>>(QList<DskPerson> candidates)> showInvite;
    std::function<QCoro::Task<std::optional<QString>>(QString selfAccid, QList<DskPerson> members,
                                                      DskOwnerSendDeps deps)>
        showOwnerSend;
};

inline const QString kDskNoTeamText = QStringLiteral("群资料没有加载出来");
inline const QString kDskBadTeamIconText = QStringLiteral("头像地址无效");

// The team ids the opened row may stand for, in order and without repeats: its peer's team
// id, then its IM conversation id, each reduced to the team for the own account.
QStringList dskOpenedTeamIds(const std::optional<ConversationSummary> &opened, const QString &selfAccid);

// The snack after a team-wide mute mode was set.
QString dskChatBannedSnack(int mode);

// The host over the board sources: the live home's opened row, inputs, roster, faces and
// mount state, and the port bundle's file picker. The snack, the renaming of the opened row
// and the row actions are the live home's to give.
DskLiveTeamHost dskLiveTeamHost(const DskLiveBoardSources &sources);

// The team board over the host; the person operations come with the board passed in, shared
// with the contact board.
DskTeamBoard dskLiveTeamBoard(DskLiveTeamHost host, DskTeamBoard personOps);
DskTeamBoard dskLiveTeamBoard(const DskLiveBoardSources &sources, DskTeamBoard personOps);

} // namespace orvane
