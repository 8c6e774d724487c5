/*
 * Fills a team board with operations that act on the opened conversation's team through the core
 * client. A host of callbacks, wired weakly to the live home, supplies the row, session, roster,
 * dialogs and snacks. An action typically fixes its target first, checks that a team and a client
 * exist, awaits the server call and only then reports success. Reads by target try the possible
 * team ids in turn, while changes go to the first one. Server failures leave the coroutine as
 * exceptions, except that the owner-send action shows a failed team load as a snack.
 */
#include "desktop/live/dsk_live_team_board.h"

#include "contacts/person_name_book.h"
#include "core/records/client_msg_id.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/panes/teams/dsk_owner_send_dialog.h"
#include "desktop/panes/teams/dsk_team_image_check.h"
#include "desktop/panes/teams/dsk_team_invite.h"
#include "desktop/panes/teams/dsk_team_speak_commit.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_exit_hub.h"
#include "im/send/nim_uploader.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <exception>
#include <utility>

namespace orvane {
namespace {

// Every action runs as a free coroutine over its own copy of the host: a rebuild replaces the
// board while a call is suspended, and the live home may go meanwhile.

// What an action acts on, taken once when it starts: opening another conversation later
// does not move it to another team.
struct DskTeamTarget
{
    std::optional<ConversationSummary> row;
    LiveHomeArgs args;
    // Candidate ids in order of preference. Loading goes through them until one answers; changes
    // use the first only.
    QStringList ids;

    bool teamRow() const { return row && row->peer.isTeam(); }
    // An empty list gives an empty string here, which is what the gates test for.
    QString teamId() const { return ids.value(0); }
};

DskTeamTarget dskTeamTarget(const DskLiveTeamHost &host)
{
    DskTeamTarget target;
    if (host.openedRow)
        target.row = host.openedRow();
    if (host.args)
        target.args = host.args();
    // Needs the row and the session filled in above, because the ids are reduced relative to the
    // own account.
    target.ids = dskOpenedTeamIds(target.row, target.args.session.accid);
    return target;
}

// The target of an action that needs a team; fails with kDskNoTeamText without one.
DskTeamTarget dskTeamGate(const DskLiveTeamHost &host, bool teamRow = true)
{
    DskTeamTarget target = dskTeamTarget(host);
    // With teamRow false the row's kind is not checked, but an id must still have been found. The
    // client check lets callers dereference args.core without testing it again.
    if ((teamRow && !target.teamRow()) || target.teamId().isEmpty() || !target.args.core)
        throw StateError(kDskNoTeamText);
    return target;
}

bool dskTeamMounted(const DskLiveTeamHost &host)
{
    // A host without a mounted callback counts as not mounted, so its snacks and dialogs that
    // depend on this are suppressed.
    return host.mounted && host.mounted();
}

void dskTeamSnack(const DskLiveTeamHost &host, const QString &text)
{
    if (dskTeamMounted(host) && host.snack)
        host.snack(text);
}

DskTeamSnapshot dskTeamSnapshotOf(const DskLiveTeamHost &host, const TeamProfile &profile, const QString &self)
{
    return dskTeamSnapshotFrom(profile, host.face, self, host.names);
}

QCoro::Task<DskTeamSnapshot> dskTeamLoad(DskLiveTeamHost host, DskTeamTarget target)
{
    // An opened row that is not a team, or no row at all, is a normal state and gives an empty
    // snapshot; a team row without an id or client is a failure.
    if (!target.teamRow())
        co_return DskTeamSnapshot{};
    if (target.ids.isEmpty() || !target.args.core)
        throw StateError(kDskNoTeamText);
    // Keeps the latest failure while the ids are tried. With ids A and B, a failed A followed by a
    // good B gives B's snapshot; if both fail, B's error is thrown. The list was checked to be
    // non-empty, so an exception is set whenever the loop runs out.
    std::exception_ptr last;
    for (const QString &id : std::as_const(target.ids)) {
        try {
            QCoro::Task<TeamProfile> read = target.args.core->getTeam(target.args.session.token, id);
            const TeamProfile profile = co_await std::move(read);
            co_return dskTeamSnapshotOf(host, profile, target.args.session.accid);
        } catch (...) {
            last = std::current_exception();
        }
    }
    std::rethrow_exception(last);
}

QCoro::Task<DskTeamSnapshot> dskTeamLoadOpened(DskLiveTeamHost host)
{
    // The target is read from the host before the host is moved into the load on the next line.
    DskTeamTarget target = dskTeamTarget(host);
    QCoro::Task<DskTeamSnapshot> load = dskTeamLoad(std::move(host), std::move(target));
    co_return co_await std::move(load);
}

QCoro::Task<DskTeamSnapshot> dskTeamLoadById(DskLiveTeamHost host, QString teamId)
{
    // Works on the id given, independent of the opened row; only the client, the session and the
    // display helpers come from the host.
    const QString id = teamId.trimmed();
    const LiveHomeArgs args = host.args ? host.args() : LiveHomeArgs{};
    if (id.isEmpty() || !args.core)
        throw StateError(kDskNoTeamText);
    QCoro::Task<TeamProfile> read = args.core->getTeam(args.session.token, id);
    const TeamProfile profile = co_await std::move(read);
    co_return dskTeamSnapshotOf(host, profile, args.session.accid);
}

QCoro::Task<void> dskTeamSetChatBanned(DskLiveTeamHost host, int mode)
{
    const DskTeamTarget target = dskTeamGate(host);
    QCoro::Task<void> call = target.args.core->setTeamChatBanned(target.args.session.token, target.teamId(), mode);
    co_await std::move(call);
    // Reached only when the server call succeeded, since a failure throws at the await above.
    dskTeamSnack(host, dskChatBannedSnack(mode));
}

QCoro::Task<QList<SpeakSpan>> dskTeamSetSpeakWindows(DskLiveTeamHost host, QList<SpeakSpan> windows)
{
    // Only the id and the client are required here, so a row not marked as a team passes if one of
    // its ids reduces to a team. The committed windows are returned, and no snack is shown from
    // here.
    const DskTeamTarget target = dskTeamGate(host, false);
    QCoro::Task<QList<SpeakSpan>> commit =
        dskCommitSpeakWindows(target.args.session.token, target.args.core, target.teamId(), std::move(windows));
    co_return co_await std::move(commit);
}

QCoro::Task<DskTeamSnapshot> dskTeamEdit(DskLiveTeamHost host, std::optional<QString> name,
                                         std::optional<QString> announcement)
{
    const DskTeamTarget target = dskTeamGate(host);
    // A blank name means no rename: "  Ops  " is sent as "Ops", while "   " leaves the name out of
    // the update. The announcement is passed on untouched, so an empty one that is present differs
    // from none.
    const QString newName = name.value_or(QString()).trimmed();
    TeamUpdate changes;
    if (!newName.isEmpty())
        changes.name = newName;
    changes.announcement = announcement;
    QCoro::Task<void> call = target.args.core->updateTeam(target.args.session.token, target.teamId(), changes);
    co_await std::move(call);
    // The local rename waits for the server to accept the name, and is skipped when the home was
    // unmounted meanwhile.
    if (!newName.isEmpty() && dskTeamMounted(host) && host.applyOpenedTeamName)
        host.applyOpenedTeamName(newName);
    // Reloads the same target that was edited, even if another conversation was opened during the
    // call. The host is moved because nothing below uses it.
    QCoro::Task<DskTeamSnapshot> load = dskTeamLoad(std::move(host), target);
    co_return co_await std::move(load);
}

QCoro::Task<QByteArray> dskTeamReadFile(QString path)
{
    // At most 5 MiB, checked before: read at once.
    QFile file(path);
    // A file that cannot be opened gives empty bytes, which the avatar change reports with the
    // same text as an empty picture.
    if (!file.open(QIODevice::ReadOnly))
        co_return QByteArray();
    co_return file.readAll();
}

QCoro::Task<void> dskTeamChangeAvatar(DskLiveTeamHost host)
{
    const DskTeamTarget target = dskTeamGate(host);
    // No picker and a cancelled pick both end the action quietly; problems with a chosen picture
    // are thrown instead.
    if (!host.pickImage)
        co_return;
    QCoro::Task<std::optional<DskPickedFile>> pick = host.pickImage();
    const std::optional<DskPickedFile> picked = co_await std::move(pick);
    if (!picked)
        co_return;
    // Every check comes before anything is uploaded.
    if (const std::optional<QString> problem = dskTeamImageProblem(picked->name, picked->size))
        throw StateError(*problem);
    QCoro::Task<QByteArray> read = host.readBytes ? host.readBytes(picked->path) : dskTeamReadFile(picked->path);
    QByteArray bytes = co_await std::move(read);
    if (bytes.isEmpty())
        throw StateError(kDskTeamImageEmpty);
    const std::shared_ptr<NimUploader> uploader = target.args.uploader;
    if (!uploader)
        throw StateError(kDskBadTeamIconText);
    const Clock &clock = host.clock ? *host.clock : systemClock();
    // Combines the team id with the clock in microseconds, so later picks for one team get their
    // own key: team 42 at 1000 gives "team-icon-42-1000".
    const QString key = QStringLiteral("team-icon-%1-%2").arg(target.teamId(), QString::number(clock.nowMicros()));
    QCoro::Task<NimUploadMeta> upload = uploader->upload(std::move(bytes), picked->name, true, key);
    const NimUploadMeta meta = co_await std::move(upload);
    const QString url = meta.url.trimmed();
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw StateError(kDskBadTeamIconText);
    TeamUpdate changes;
    changes.icon = url;
    QCoro::Task<void> call = target.args.core->updateTeam(target.args.session.token, target.teamId(), changes);
    co_await std::move(call);
    dskTeamSnack(host, QStringLiteral("已更新群头像"));
}

// The friends of the roster who are not members yet, as the contacts pane shows them.
QList<DskPerson> dskTeamInviteCandidates(const DskLiveTeamHost &host, const DskTeamSnapshot &team)
{
    // Ids are trimmed on both sides of the comparison, so " a1" in the member list still excludes
    // the friend "a1".
    QSet<QString> members;
    for (const DskPerson &member : team.members)
        members.insert(member.accid.trimmed());
    QList<DskPerson> candidates;
    const QList<FriendInfo> roster = host.friends ? host.friends() : QList<FriendInfo>{};
    for (const FriendInfo &friendInfo : roster) {
        const QString accid = friendInfo.accid.trimmed();
        if (members.contains(accid))
            continue;
        DskPerson person;
        person.accid = accid;
        person.name = friendInfo.displayName();
        // Without a face resolver the stored avatar address is used as it is.
        person.avatarUrl = host.face ? host.face(friendInfo.avatarUrl) : friendInfo.avatarUrl;
        person.sectionLetter = friendInfo.sortLetter.value_or(QString());
        person.sortKey = friendInfo.sortKey;
        person.starred = friendInfo.starred;
        person.remark = friendInfo.remark;
        candidates.append(person);
    }
    return candidates;
}

QCoro::Task<std::optional<QStringList>> dskTeamShowInvite(DskLiveTeamHost host, QList<DskPerson> candidates)
{
    // A dialog supplied by the host takes precedence over the built-in one. Without an anchor
    // window the result is none, which the caller treats like a cancelled choice.
    if (host.showInvite) {
        QCoro::Task<std::optional<QStringList>> shown = host.showInvite(std::move(candidates));
        co_return co_await std::move(shown);
    }
    QWidget *anchor = host.anchor ? host.anchor() : nullptr;
    if (!anchor)
        co_return std::nullopt;
    QCoro::Task<std::optional<QStringList>> shown = showDskTeamInvite(anchor, std::move(candidates));
    co_return co_await std::move(shown);
}

QCoro::Task<void> dskTeamInvite(DskLiveTeamHost host)
{
    const DskTeamTarget target = dskTeamGate(host);
    // The members are loaded afresh before the dialog opens, because the candidates are the roster
    // minus the current members.
    QCoro::Task<DskTeamSnapshot> load = dskTeamLoad(host, target);
    const DskTeamSnapshot team = co_await std::move(load);
    // The load may have outlived the home, so no dialog is opened once it is unmounted.
    if (!dskTeamMounted(host))
        co_return;
    QCoro::Task<std::optional<QStringList>> shown = dskTeamShowInvite(host, dskTeamInviteCandidates(host, team));
    const std::optional<QStringList> chosen = co_await std::move(shown);
    // Closing the dialog and confirming an empty choice both end here without a server call.
    if (!chosen || chosen->isEmpty())
        co_return;
    QCoro::Task<TeamMembersAddResult> call =
        target.args.core->inviteTeamMembers(target.args.session.token, target.teamId(), *chosen);
    co_await std::move(call);
    dskTeamSnack(host, QStringLiteral("已邀请 %1 人").arg(chosen->size()));
}

QCoro::Task<std::optional<QString>> dskTeamShowOwnerSend(DskLiveTeamHost host, QString selfAccid,
                                                         QList<DskPerson> members, DskOwnerSendDeps deps)
{
    if (host.showOwnerSend) {
        QCoro::Task<std::optional<QString>> shown =
            host.showOwnerSend(std::move(selfAccid), std::move(members), std::move(deps));
        co_return co_await std::move(shown);
    }
    QWidget *anchor = host.anchor ? host.anchor() : nullptr;
    if (!anchor)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> shown =
        showDskOwnerSend(anchor, std::move(selfAccid), std::move(members), std::move(deps));
    co_return co_await std::move(shown);
}

QCoro::Task<void> dskTeamOwnerSend(DskLiveTeamHost host)
{
    // Takes the target without the gate, so a missing team or client ends quietly instead of
    // throwing.
    const DskTeamTarget target = dskTeamTarget(host);
    if (target.teamId().isEmpty() || !target.args.core)
        co_return;
    DskTeamSnapshot team;
    std::exception_ptr failure;
    try {
        QCoro::Task<DskTeamSnapshot> load = dskTeamLoad(host, target);
        team = co_await std::move(load);
    } catch (...) {
        // The error is kept and shown as a snack below, so a failed load does not reach the
        // board's caller.
        failure = std::current_exception();
    }
    if (failure) {
        dskTeamSnack(host, presentError(failure));
        co_return;
    }
    // Only the owner gets the dialog. A row that is not a team also stops here, since its load
    // gives a snapshot without members.
    if (!team.viewerIsOwner || team.members.isEmpty() || !dskTeamMounted(host))
        co_return;
    DskOwnerSendDeps deps;
    const std::shared_ptr<CoreClient> core = target.args.core;
    const QString token = target.args.session.token;
    const QString teamId = target.teamId();
    const Clock *clock = host.clock ? host.clock : &systemClock();
    // The closure takes its own share of the client and copies of the token and team id, so the
    // dialog can send without this coroutine's locals. The clock is held as a plain pointer and
    // must outlive the closure. A new client message id is made for each call.
    deps.send = [core, token, teamId, clock](DskOwnerSendDraft draft) {
        return dskPostOwnerSend(core, token, teamId, std::move(draft), newClientMsgId(*clock));
    };
    deps.uploader = target.args.uploader;
    deps.pickImage = host.pickImage;
    deps.readBytes = host.readBytes;
    deps.clock = clock;
    QCoro::Task<std::optional<QString>> shown =
        dskTeamShowOwnerSend(host, target.args.session.accid, team.members, std::move(deps));
    const std::optional<QString> name = co_await std::move(shown);
    // The dialog's result is the name put into the snack; no result means no snack.
    if (name)
        dskTeamSnack(host, QStringLiteral("已以 ") + *name + QStringLiteral(" 代发"));
}

// The member actions: one call on the gated team, then a snack.
enum class DskMemberAction { grantManager, revokeManager, remove, ban, unban, transfer };

QCoro::Task<void> dskTeamMemberCall(DskLiveTeamHost host, DskPerson person, DskMemberAction action)
{
    const DskTeamTarget target = dskTeamGate(host);
    // The reference stays valid across the await because target, which shares ownership of the
    // client, lives in this coroutine's frame.
    CoreClient &core = *target.args.core;
    const QString token = target.args.session.token;
    const QString id = target.teamId();
    // This lambda is an ordinary function run on the spot, not a coroutine: it only picks the call
    // and hands back its task, so capturing by reference is sound.
    QCoro::Task<void> call = [&]() -> QCoro::Task<void> {
        switch (action) {
        case DskMemberAction::grantManager:
            return core.addTeamManager(token, id, person.accid);
        case DskMemberAction::revokeManager:
            return core.removeTeamManager(token, id, person.accid);
        case DskMemberAction::remove:
            return core.removeTeamMember(token, id, person.accid);
        case DskMemberAction::ban:
            return core.setTeamMemberChatBanned(token, id, person.accid, true);
        case DskMemberAction::unban:
            return core.setTeamMemberChatBanned(token, id, person.accid, false);
        case DskMemberAction::transfer:
            // Leaves the switch for the shared return below, so the lambda returns a task on every
            // path.
            break;
        }
        return core.transferTeamOwner(token, id, person.accid);
    }();
    co_await std::move(call);
    // The text is chosen after the await, so a failed call throws before a success snack can
    // appear.
    QString snack;
    switch (action) {
    case DskMemberAction::grantManager:
        snack = QStringLiteral("已设为管理员");
        break;
    case DskMemberAction::revokeManager:
        snack = QStringLiteral("已取消管理员");
        break;
    case DskMemberAction::remove:
        snack = QStringLiteral("已移出 ") + person.name;
        break;
    case DskMemberAction::ban:
        snack = QStringLiteral("已禁言 ") + person.name;
        break;
    case DskMemberAction::unban:
        snack = QStringLiteral("已解除禁言");
        break;
    case DskMemberAction::transfer:
        snack = QStringLiteral("已转让群主");
        break;
    }
    dskTeamSnack(host, snack);
}

// The viewer's own actions on the gated team.
enum class DskSelfAction { leave, dismiss, resign };

QCoro::Task<void> dskTeamSelfCall(DskLiveTeamHost host, DskSelfAction action)
{
    const DskTeamTarget target = dskTeamGate(host);
    CoreClient &core = *target.args.core;
    const QString token = target.args.session.token;
    const QString id = target.teamId();
    // Resigning is the manager removal call aimed at the own account, so it needs no separate
    // request.
    QCoro::Task<void> call = action == DskSelfAction::leave     ? core.leaveTeam(token, id)
                             : action == DskSelfAction::dismiss ? core.cloudReleaseTeam(token, id)
                                                                : core.removeTeamManager(token, id, target.args.session.accid);
    co_await std::move(call);
    // Of the three actions only leaving posts an exit notice here. It is sent after the server has
    // confirmed and does not depend on the home still being mounted.
    if (action == DskSelfAction::leave) {
        // The open chat of the team empties and its row leaves the list, whatever listens.
        const QString name = target.row->peer.name.value_or(QString());
        const Clock &clock = host.clock ? *host.clock : systemClock();
        TeamExitHub::instance().add(teamExitNoticeNow(id, TeamExitKind::Left, name, clock));
    }
    dskTeamSnack(host, action == DskSelfAction::leave     ? QStringLiteral("已退出群聊")
                       : action == DskSelfAction::dismiss ? QStringLiteral("已解散此群")
                                                          : QStringLiteral("已卸任管理"));
}

QCoro::Task<void> dskTeamMuteOpened(DskLiveTeamHost host, bool muted)
{
    // Without a mute callback or an opened row there is nothing to switch, and the action
    // completes without an error.
    if (!host.muteOpened || !host.openedRow || !host.openedRow())
        co_return;
    QCoro::Task<void> call = host.muteOpened(muted);
    co_await std::move(call);
}

// One picture, the dialog filtered to the image types the team accepts.
QCoro::Task<std::optional<DskPickedFile>> dskTeamPickOne(std::shared_ptr<DskFilePickerMemory> picker)
{
    // The picker is a by-value parameter, so the coroutine keeps it alive while the native dialog
    // is open.
    QCoro::Task<std::optional<PickedLocalFile>> pick = picker->pickOne(kDskTeamImageAccept);
    const std::optional<PickedLocalFile> picked = co_await std::move(pick);
    if (!picked)
        co_return std::nullopt;
    co_return DskPickedFile{picked->name, picked->path, picked->size};
}

} // namespace

QStringList dskOpenedTeamIds(const std::optional<ConversationSummary> &opened, const QString &selfAccid)
{
    QStringList ids;
    if (!opened)
        return ids;
    // Skips a missing value, one that reduces to no team, and one already listed. If the peer's id
    // and the conversation id both reduce to "42", the list is just "42".
    const auto add = [&](const std::optional<QString> &value) {
        if (!value)
            return;
        const std::optional<QString> id = canonicalTeamId(*value, selfAccid);
        if (id && !id->isEmpty() && !ids.contains(*id))
            ids.append(*id);
    };
    // The order matters: the peer's team id goes first and so becomes the id that changes are sent
    // to.
    add(opened->peer.teamId);
    add(opened->nimConversationId);
    return ids;
}

QString dskChatBannedSnack(int mode)
{
    // Mode 0 has its own sentence for switching the mute off; the others put a label in brackets,
    // so mode 1 gives "已设为「仅禁言普通成员」".
    if (mode == 0)
        return QStringLiteral("已关闭全员禁言");
    const QString label = mode == 1   ? QStringLiteral("仅禁言普通成员")
                          : mode == 3 ? QStringLiteral("禁言全体（含群主）")
                                      : QStringLiteral("不禁言");
    return QStringLiteral("已设为「") + label + QStringLiteral("」");
}

DskLiveTeamHost dskLiveTeamHost(const DskLiveBoardSources &sources)
{
    DskLiveTeamHost host;
    // A weak pointer, so the closures may outlive the home. Once it is gone they answer with no
    // row, default inputs and not mounted, and a gated action then fails with kDskNoTeamText.
    const QPointer<DskLiveHome> live(sources.home);
    host.openedRow = [live] { return live ? live->openedRow() : std::nullopt; };
    host.args = [live] { return live ? live->args() : LiveHomeArgs{}; };
    host.friends = [live] { return live ? live->friends() : QList<FriendInfo>{}; };
    host.face = [live](const std::optional<QString> &path) { return live ? live->face(path) : std::nullopt; };
    host.mounted = [live] { return live && live->mounted(); };
    host.names = &PersonNameBook::instance();
    // Without a file picker pickImage stays unset, and changing the avatar ends before reading
    // anything.
    if (sources.ports && sources.ports->filePicker) {
        const std::shared_ptr<DskFilePickerMemory> picker = sources.ports->filePicker;
        host.pickImage = [picker] { return dskTeamPickOne(picker); };
    }
    // Asked when a dialog is about to open, so it follows the window active at that moment; it may
    // be null.
    host.anchor = [] { return QApplication::activeWindow(); };
    return host;
}

DskTeamBoard dskLiveTeamBoard(DskLiveTeamHost host, DskTeamBoard personOps)
{
    // Starts from the board passed in and replaces only the operations assigned below; its other
    // members are kept.
    DskTeamBoard board = std::move(personOps);
    // These closures are not coroutines themselves: they pass a copy of the host into one, so a
    // suspended call does not depend on the closure that started it.
    board.loadOpened = [host] { return dskTeamLoadOpened(host); };
    board.loadById = [host](QString teamId) { return dskTeamLoadById(host, std::move(teamId)); };
    board.muteConversation = [host](bool muted) { return dskTeamMuteOpened(host, muted); };
    board.setChatBannedMode = [host](int mode) { return dskTeamSetChatBanned(host, mode); };
    board.setSpeakWindows = [host](QList<SpeakSpan> windows) {
        return dskTeamSetSpeakWindows(host, std::move(windows));
    };
    board.editTeam = [host](std::optional<QString> name, std::optional<QString> announcement) {
        return dskTeamEdit(host, std::move(name), std::move(announcement));
    };
    board.ownerSend = [host] { return dskTeamOwnerSend(host); };
    board.changeAvatar = [host] { return dskTeamChangeAvatar(host); };
    board.invite = [host] { return dskTeamInvite(host); };
    board.setManager = [host](DskPerson person, bool grant) {
        return dskTeamMemberCall(host, std::move(person),
                                 grant ? DskMemberAction::grantManager : DskMemberAction::revokeManager);
    };
    board.removeMember = [host](DskPerson person) {
        return dskTeamMemberCall(host, std::move(person), DskMemberAction::remove);
    };
    board.muteMember = [host](DskPerson person, bool banned) {
        return dskTeamMemberCall(host, std::move(person), banned ? DskMemberAction::ban : DskMemberAction::unban);
    };
    board.transferOwner = [host](DskPerson person) {
        return dskTeamMemberCall(host, std::move(person), DskMemberAction::transfer);
    };
    board.leaveTeam = [host] { return dskTeamSelfCall(host, DskSelfAction::leave); };
    board.dismissTeam = [host] { return dskTeamSelfCall(host, DskSelfAction::dismiss); };
    board.resignManager = [host] { return dskTeamSelfCall(host, DskSelfAction::resign); };
    // Runs synchronously and goes straight to the host's callback, without a target or a server
    // call of its own.
    board.clearHistory = [host] {
        if (host.clearOpened)
            host.clearOpened();
    };
    return board;
}

DskTeamBoard dskLiveTeamBoard(const DskLiveBoardSources &sources, DskTeamBoard personOps)
{
    // The host built here has no snack, rename, mute or clear callback, so on this path those
    // steps do nothing. A caller that needs them fills in a host and uses the other overload.
    return dskLiveTeamBoard(dskLiveTeamHost(sources), std::move(personOps));
}

} // namespace orvane
