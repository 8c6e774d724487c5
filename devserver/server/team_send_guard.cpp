/*
 * Builds the check that decides whether one sender may post to one team. It goes from the member's
 * own mute to the team-wide mute and then the speaking windows, and the first that applies gives
 * the refusal text. The flags and windows are read from the database on every call, so a change
 * counts from the next send.
 */
#include "devserver/server/team_send_guard.h"

#include "core/base/json_in.h"
#include "core/records/speak_span.h"
#include "devserver/server/dev_database.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_teams.h"

#include <QSqlQuery>

namespace orvane {

namespace {

NimStatus teamGuardRefuse(const QString &text)
{
    return NimStatus::failure(nimcode::kForbidden, text);
}

// A role that is neither owner nor manager becomes "member", so the mode 1 mute below covers it.
QString teamGuardRoleText(NimTeamMemberRole role)
{
    switch (role) {
    case NimTeamMemberRole::Owner:
        return QStringLiteral("owner");
    case NimTeamMemberRole::Manager:
        return QStringLiteral("manager");
    case NimTeamMemberRole::Normal:
        break;
    }
    return QStringLiteral("member");
}

} // namespace

std::function<NimStatus(const QString &, const QString &)> devTeamSendGuard(DevDatabase &db, ImServiceSide &im)
{
    return [&db, &im](const QString &sender, const QString &teamId) -> NimStatus {
        // Membership itself is the IM service's check; without it there is nothing to judge.
        const auto member = im.teams().member(teamId, sender);
        if (!member)
            return nimOk();
        const std::optional<QVariant> banned = db.scalar(
            QStringLiteral("SELECT chat_banned FROM teams_member_flags WHERE team_id = ? AND accid = ?"),
            {teamId, sender});
        // A missing row, a NULL and a 0 all mean not muted, as toInt gives 0 for NULL.
        if (banned && banned->toInt() != 0)
            return teamGuardRefuse(QStringLiteral("你已被禁言，无法发送消息"));

        int mode = 0;
        std::optional<Json> windowList;
        QSqlQuery side = db.run(
            QStringLiteral("SELECT chat_banned_mode, speak_windows FROM teams_side WHERE team_id = ?"), {teamId});
        // Without a row for the team, mode stays 0 and windowList empty: no team-wide mute
        // applies, and parseSpeakWindows gets a null pointer.
        if (side.next()) {
            mode = side.value(0).toInt();
            windowList = parseJsonIn(side.value(1).toString().toUtf8());
        }
        const QString role = teamGuardRoleText(member->memberRole);
        // Mode 3 silences the owner too; mode 1 only ordinary members.
        if (mode == 3)
            return teamGuardRefuse(QStringLiteral("全员禁言中（含群主），解除后可发言"));
        if (mode == 1 && role == QLatin1String("member"))
            return teamGuardRefuse(QStringLiteral("全员禁言中，仅群主与管理员可发言"));

        const QList<SpeakSpan> windows =
            parseSpeakWindows(windowList ? &*windowList : nullptr, std::nullopt, std::nullopt);
        // The time comes from the IM service side's clock in milliseconds and is scaled to
        // microseconds: 1500 becomes 1500000.
        const Instant now = Instant(im.nowMs()) * 1000;
        // The check and the refusal text use the same parsed list, so the message is built from
        // the windows that closed the send.
        if (memberOutsideSpeakWindows(now, role, windows))
            return teamGuardRefuse(speakWindowsClosedMessage(windows));
        return nimOk();
    };
}

} // namespace orvane
