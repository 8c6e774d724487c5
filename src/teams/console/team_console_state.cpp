/*
 * Carries out the console's actions: it checks the role's plan and the busy flags, sends the
 * request with the token and team id the page holds, and reports the outcome as a toast of the
 * page. Mute mode, switches and resignation hand their request to the page's run(); the icon
 * change, the clear and the wipe keep their own flag and emit changed() when it flips. The console
 * can close during a wait, so a QPointer to this object is tested before it is touched again. The
 * local clear works on copies and finishes without the console.
 */
#include "teams/console/team_console_state.h"

#include "chat/chat_notice.h"
#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "core/records/client_msg_id.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"
#include "teams/console/team_quota_status.h"
#include "teams/profile/team_profile_rules.h"
#include "teams/profile/team_profile_state.h"

namespace orvane {
namespace {

const QString kIconUploadFailed = QStringLiteral("上传失败，请重试");

// A free coroutine with its arguments by value: they live in the coroutine's frame, so the send
// can outlast the lambda and the console that started it.
QCoro::Task<void> ownerSendWith(std::shared_ptr<CoreClient> client, QString token, QString teamId, QString clientMsgId,
                                OwnerSendDraft draft)
{
    co_await client->ownerSend(std::move(token), std::move(teamId), draft.targetAccid, draft.kind,
                               std::move(clientMsgId), draft.text, draft.imageUrl, draft.width, draft.height);
}

QCoro::Task<void> upgradeWith(std::shared_ptr<CoreClient> client, QString token, QString teamId, qint64 levelId,
                              QString reason)
{
    co_await client->submitTeamUpgradeRequest(std::move(token), std::move(teamId), levelId, std::move(reason));
}

// Takes the place of a request when there is no client. Being a coroutine, it keeps the error in
// its task and throws it where the task is awaited, so callers handle it like a failed request.
QCoro::Task<void> clientMissing()
{
    throw StateError(QStringLiteral("缺少服务端连接"));
    // Not reached, but it is what makes this function a coroutine; without it the throw would hit
    // the caller directly.
    co_return;
}

// What the local clear needs, copied: it runs on when the page goes while it waits.
struct TeamLocalClear
{
    std::optional<ConversationSummary> row;
    QString teamId;
    QString selfAccid;
    std::shared_ptr<NimSession> nim;
};

// Clears this device's copy of the team conversation; false when it could not.
QCoro::Task<bool> clearTeamLocalCopy(TeamLocalClear what)
{
    try {
        const std::optional<int> type = co_await teamConversationTypeCode(what.row, what.teamId, what.selfAccid, what.nim);
        // The type can come from the row alone, so the session may still be null here.
        if (!type || !what.nim)
            co_return false;
        const std::optional<QString> id =
            co_await what.nim->conversationIds().officialNimConversationId(what.teamId.trimmed(), *type);
        if (!id || id->trimmed().isEmpty())
            co_return false;
        co_await clearTeamHistoryLocal(*id, teamClearNoticeServicesOf(what.nim->sdk()));
        co_return true;
    } catch (...) {
        // Reported as false and not thrown: clearMessages awaits this outside its try and still
        // has an outcome to toast.
        co_return false;
    }
}

} // namespace

QCoro::Task<std::optional<int>> teamConversationTypeCode(std::optional<ConversationSummary> row, QString teamId,
                                                         QString selfAccid, std::shared_ptr<NimSession> nim)
{
    const QString wanted = teamId.trimmed();
    // The row counts only when its id parses, its target as seen from selfAccid is this team and
    // its type is one of the two team types. Otherwise the lookup goes on to the SDK and does not
    // fail.
    if (row && row->nimConversationId) {
        const std::optional<ParsedNimConversationId> parsed = parseNimConversationId(row->nimConversationId->trimmed());
        if (parsed && parsed->target(selfAccid).trimmed() == wanted
            && (parsed->type == kNimConversationTeam || parsed->type == kNimConversationSuperTeam))
            co_return parsed->type;
    }
    if (!nim || !nim->sdk().isInitialized())
        co_return std::nullopt;
    try {
        const NimResult<QList<NimTeam>> joined =
            co_await nim->sdk().teamService().getJoinedTeamList({NimTeamType::Normal, NimTeamType::Super});
        if (!joined.ok() || !joined.data)
            co_return std::nullopt;
        // A matching super team gives 3, any other match 2; a team that is not in the joined list
        // falls through to nullopt.
        for (const NimTeam &team : *joined.data)
            if (team.teamId.trimmed() == wanted)
                co_return team.teamType == NimTeamType::Super ? kNimConversationSuperTeam : kNimConversationTeam;
    } catch (...) {
        // No type: the local clear counts as not done.
    }
    co_return std::nullopt;
}

TeamConsoleState::TeamConsoleState(TeamProfileState &page, QObject *parent) : QObject(parent), page_(&page) {}

// Worked out anew on each call, so a role changed by a reload counts at once, for the rows shown
// as well as for the guards below.
TeamConsolePlan TeamConsoleState::plan() const
{
    return teamConsolePlan(page_->selfRole());
}

int TeamConsoleState::muteMode() const
{
    return page_->team() ? page_->team()->chatBannedMode : 0;
}

QString TeamConsoleState::quotaStatus() const
{
    return quotaStatusText(teamQuotaOf(page_->quotaRequests(), page_->inputs().teamId));
}

void TeamConsoleState::toast(const QString &text)
{
    Q_EMIT page_->toast(text);
}

QCoro::Task<void> TeamConsoleState::applyMuteMode(int mode)
{
    // Picking the current mode sends nothing: with mode 1 set, 1 is dropped and 3 is sent. The
    // role is tested here too, since it can change while the picker is open.
    if (!page_->team() || !plan().muteAll || mode == muteMode())
        co_return;
    const TeamProfileInputs &inputs = page_->inputs();
    auto request = inputs.screens.client
                       ? inputs.screens.client->setTeamChatBanned(inputs.screens.session.token, inputs.teamId, mode)
                       : clientMissing();
    co_await page_->run(std::move(request), teamMuteModeDoneText(mode));
}

QCoro::Task<bool> TeamConsoleState::setSwitch(TeamSwitch which, bool on)
{
    // False covers both cases: nothing was sent, for want of a team or the right, or run() gave
    // false.
    if (!page_->team() || !plan().switches)
        co_return false;
    const TeamProfileInputs &inputs = page_->inputs();
    const TeamSwitchTexts texts = teamSwitchTexts(which);
    auto request = inputs.screens.client ? inputs.screens.client->updateTeam(inputs.screens.session.token, inputs.teamId,
                                                                             teamSwitchUpdate(which, on))
                                         : clientMissing();
    co_return co_await page_->run(std::move(request), on ? texts.onDone : texts.offDone);
}

QCoro::Task<void> TeamConsoleState::changeIcon()
{
    if (iconUploading_ || !page_->team() || !plan().staffHeader)
        co_return;
    QPointer<TeamConsoleState> self(this);
    // A copy, unlike in the shorter actions: the seams, the uploader and the token are still
    // needed after several waits.
    const TeamProfileInputs inputs = page_->inputs();
    iconUploading_ = true;
    Q_EMIT changed();
    // Ends the busy state: drops the flag, tells the view and toasts unless the text is empty.
    // Every return below with self alive must call it first, or the button stays on "上传中…".
    const auto stop = [self](const QString &text) {
        if (!self)
            return;
        self->iconUploading_ = false;
        Q_EMIT self->changed();
        if (!text.isEmpty())
            self->toast(text);
    };
    std::optional<PickedLocalFile> picked;
    try {
        // Without a picker nothing is picked, which ends like a cancelled pick: no toast.
        if (inputs.consoleSeams.pickImage) {
            auto pick = inputs.consoleSeams.pickImage(kTeamImageAccept);
            picked = co_await std::move(pick);
        }
    } catch (...) {
        const QString text = presentError(std::current_exception());
        stop(text);
        co_return;
    }
    if (!self)
        co_return;
    if (!picked) {
        stop(QString());
        co_return;
    }
    // Tested before the file is read, so an oversized one is not loaded: 5'242'880 bytes pass, one
    // more gives kTeamImageTooLarge.
    if (const std::optional<QString> problem = teamImageProblem(picked->name, picked->size)) {
        stop(*problem);
        co_return;
    }
    auto read = inputs.consoleSeams.readBytes ? inputs.consoleSeams.readBytes(*picked) : readTeamPickedBytes(*picked);
    QByteArray bytes = co_await std::move(read);
    if (!self)
        co_return;
    // The test above went by the size the picker reported; the bytes actually read can still be
    // none.
    if (bytes.isEmpty()) {
        stop(kTeamImageEmpty);
        co_return;
    }
    std::optional<QString> url;
    if (inputs.uploader) {
        const Clock &clock = inputs.clock ? *inputs.clock : systemClock();
        // The microsecond time sets apart the uploads of one team: team 42 at 1700000000000000
        // gives team-icon-42-1700000000000000.
        const QString key = QStringLiteral("team-icon-%1-%2").arg(inputs.teamId, QString::number(clock.nowMicros()));
        try {
            auto upload = inputs.uploader->upload(std::move(bytes), picked->name, true, key);
            url = (co_await std::move(upload)).url;
        } catch (...) {
            url.reset();
        }
    }
    if (!self)
        co_return;
    // A failed upload and an absent uploader both arrive here without an address and share one
    // text.
    if (!url) {
        stop(kIconUploadFailed);
        co_return;
    }
    // Kept and handled after the try, so one test of self covers success and failure.
    std::exception_ptr failure;
    try {
        if (!inputs.screens.client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        TeamUpdate update;
        update.icon = *url;
        co_await inputs.screens.client->updateTeam(inputs.screens.session.token, inputs.teamId, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        stop(presentError(failure));
        co_return;
    }
    // The flag drops before the reload, so the button does not wait for it.
    stop(QStringLiteral("已更新群头像"));
    co_await self->page_->load();
}

QCoro::Task<void> TeamConsoleState::clearMessages()
{
    if (clearing_ || !page_->team() || !plan().clearMessages)
        co_return;
    QPointer<TeamConsoleState> self(this);
    const TeamProfileInputs inputs = page_->inputs();
    clearing_ = true;
    Q_EMIT changed();
    TeamClearMessagesResult result;
    std::exception_ptr failure;
    try {
        if (!inputs.screens.client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        // The server goes first: when it refuses, the local copy stays and this device loses
        // nothing.
        result = co_await inputs.screens.client->clearTeamMessages(inputs.screens.session.token, inputs.teamId);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<QString> text;
    if (failure) {
        text = presentError(failure);
    } else {
        // The local copy goes whether or not the page is still there to tell.
        const bool local = co_await clearTeamLocalCopy(
            TeamLocalClear{inputs.conversation, inputs.teamId, inputs.screens.session.accid, inputs.nim});
        text = teamClearOutcomeText(result, local);
    }
    if (!self)
        co_return;
    self->toast(*text);
    self->clearing_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> TeamConsoleState::wipeMemory(QString password)
{
    if (wiping_ || !page_->team() || !plan().memoryWipe || password.isEmpty())
        co_return;
    QPointer<TeamConsoleState> self(this);
    const TeamProfileInputs &inputs = page_->inputs();
    wiping_ = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        if (!inputs.screens.client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        // The password travels in this request's body only; nothing here writes it anywhere.
        co_await inputs.screens.client->wipeTeamMemory(inputs.screens.session.token, inputs.teamId, std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Success means the request was taken in, not that the wipe is over, and the text says so.
    self->toast(failure ? presentError(failure)
                        : QStringLiteral("已提交销毁群记忆。完成后各端会清除本地记录，不可恢复"));
    self->wiping_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<bool> TeamConsoleState::resign()
{
    if (!page_->team() || !plan().resign)
        co_return false;
    QPointer<TeamConsoleState> self(this);
    const TeamProfileInputs &inputs = page_->inputs();
    // Resigning is the removal of a manager with the user's own accid as the target.
    auto request = inputs.screens.client ? inputs.screens.client->removeTeamManager(
                                               inputs.screens.session.token, inputs.teamId, inputs.screens.session.accid)
                                         : clientMissing();
    const bool done = co_await page_->run(std::move(request), QStringLiteral("已卸任管理"));
    if (!self)
        co_return false;
    // The card under the console reloads when it closes without a result.
    if (done)
        Q_EMIT self->page_->closeRequested(QVariant());
    co_return done;
}

std::optional<TeamOwnerSendInputs> TeamConsoleState::ownerSendInputs()
{
    const TeamProfile *team = page_->teamOrNull();
    // A team not loaded or a user who is not the owner ends without a toast; only the empty member
    // list gets one.
    if (!team || !page_->selfIsOwner())
        return std::nullopt;
    if (team->members.isEmpty()) {
        toast(QStringLiteral("暂无群成员"));
        return std::nullopt;
    }
    const TeamProfileInputs &inputs = page_->inputs();
    TeamOwnerSendInputs made;
    made.members = team->members;
    made.selfAccid = inputs.screens.session.accid;
    made.label = [](const TeamMemberInfo &member) { return teamMemberLabel(member); };
    // Copied out one by one, so the lambda holds neither this nor the page's inputs. The clock
    // stays a bare pointer and must outlive the dialog.
    const std::shared_ptr<CoreClient> client = inputs.screens.client;
    const QString token = inputs.screens.session.token;
    const QString teamId = inputs.teamId;
    const Clock *clock = inputs.clock;
    // Not a coroutine itself: it returns the task of a free function, so no suspended frame refers
    // to the captures. Each call makes a new client message id; sending the same draft twice gives
    // two ids.
    made.send = [client, token, teamId, clock](OwnerSendDraft draft) -> QCoro::Task<void> {
        if (!client)
            return clientMissing();
        return ownerSendWith(client, token, teamId, newClientMsgId(clock ? *clock : systemClock()), std::move(draft));
    };
    made.uploader = inputs.uploader;
    made.pickImage = inputs.consoleSeams.pickImage;
    made.readBytes = inputs.consoleSeams.readBytes;
    made.clock = inputs.clock;
    return made;
}

QCoro::Task<std::optional<QList<TeamLevel>>> TeamConsoleState::loadLevels()
{
    if (!page_->team())
        co_return std::nullopt;
    QPointer<TeamConsoleState> self(this);
    const TeamProfileInputs &inputs = page_->inputs();
    QList<TeamLevel> levels;
    std::exception_ptr failure;
    try {
        if (!inputs.screens.client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        levels = co_await inputs.screens.client->listTeamLevels(inputs.screens.session.token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        self->toast(presentError(failure));
        co_return std::nullopt;
    }
    // An empty list is a valid answer and not the same as nullopt, which keeps the dialog from
    // opening.
    co_return levels;
}

// Hands the task back without awaiting it, so an error reaches whoever awaits it and no toast is
// made here. The task works on copies and does not need this object.
QCoro::Task<void> TeamConsoleState::submitUpgrade(qint64 levelId, QString reason)
{
    const TeamProfileInputs &inputs = page_->inputs();
    if (!inputs.screens.client)
        return clientMissing();
    return upgradeWith(inputs.screens.client, inputs.screens.session.token, inputs.teamId, levelId, std::move(reason));
}

void TeamConsoleState::upgradeClosed(const QString &text)
{
    toast(text);
    // The dialog's text doubles as its result: only kUpgradeSubmittedText means a request was
    // filed and the quota status needs loading. The task is not awaited; a QCoro task starts at
    // the call and runs on by itself.
    if (text == kUpgradeSubmittedText)
        page_->load();
}

} // namespace orvane

#include "moc_team_console_state.cpp"
