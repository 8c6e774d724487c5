/*
 * Gives tests of the members page a small stateful team server, a hand-driven clock and helpers
 * for a list that is painted rather than built from widgets. serve() fills `served`, the routes
 * change it on removal and mute, and teamJson() renders it anew for each team request, so a reload
 * shows the effect of earlier actions. Replies set in `teamReply` or `removeReply` take precedence
 * and leave `served` untouched. A test normally calls serve(), open() and then waitLoaded() before
 * it looks at rows.
 */
#pragma once

#include "../friends/friends_fixture.h"

#include "im/teams/team_events.h"
#include "manual_time.h"
#include "teams/members/team_members_list.h"
#include "teams/members/team_members_page.h"
#include "teams/members/team_members_state.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvane::test {

// One member of the served team.
struct ServedTeamMember
{
    QString accid;
    QString role = QStringLiteral("member");
    QString nickname;
    bool muted = false;
};

// The members page of team "t77" over the loopback server, seen by "ov1", with the retry pause
// on a manual clock. The served team is `served`; `teamReply`, when set, answers instead.
class TeamMembersFixture : public FriendsFixture
{
protected:
    static inline const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/t77");

    TeamMembersFixture()
    {
        server.on(kTeamRoute, [this](const RecordedRequest &) {
            // Checked at every request, so a test can break the team route between two loads and
            // repair it by resetting the optional.
            return teamReply ? *teamReply : FakeReply::ok(friendsJson(teamJson()));
        });
    }

    ~TeamMembersFixture() override
    {
        // The page goes before the clock and the event source it was given.
        server.answerHeld(FakeReply::json(500, "{}"));
        friendsPump();
        // Deleted here because the fixture's own members are still alive in this destructor body;
        // they are destroyed right after it, before the base class is.
        delete stack;
        // Keeps later teardown from using the deleted stack.
        stack = nullptr;
        friendsPump();
    }

    // "ov1" as `selfRole`, then `others` members ov100…; the first other is the owner unless
    // the viewer is, and the next `managers` of them are managers.
    void serve(const QString &selfRole, int others, int managers = 0)
    {
        served.clear();
        served.append({QStringLiteral("ov1"), selfRole, QStringLiteral("我自己")});
        int managersLeft = managers;
        for (int i = 0; i < others; ++i) {
            ServedTeamMember member{QStringLiteral("ov%1").arg(100 + i), QStringLiteral("member"),
                                    QStringLiteral("成员%1").arg(i)};
            // For serve("member", 3, 1) this makes ov100 the owner, ov101 a manager and ov102 a
            // plain member. With "owner" as the viewer's role, ov100 is free to become the
            // manager.
            if (i == 0 && selfRole != QLatin1String("owner"))
                member.role = QStringLiteral("owner");
            else if (managersLeft > 0) {
                member.role = QStringLiteral("manager");
                --managersLeft;
            }
            served.append(member);
            // Only the others get these routes; "ov1" itself has none for removal, mute or
            // nickname.
            serveMemberRoutes(member.accid);
        }
    }

    void serveMemberRoutes(const QString &accid)
    {
        const QString path = QStringLiteral("/api/v1/teams/t77/members/") + accid;
        // The accid is captured by value because the handler runs long after this call has
        // returned.
        server.on(QStringLiteral("DELETE ") + path, [this, accid](const RecordedRequest &) {
            // A scripted reply returns before the removal, so the member is still there on the
            // next load.
            if (removeReply)
                return *removeReply;
            served.removeIf([&](const ServedTeamMember &member) { return member.accid == accid; });
            return FakeReply::ok();
        });
        server.on(QStringLiteral("POST ") + path + QStringLiteral("/chat-banned"), [this, accid](const RecordedRequest &request) {
            for (ServedTeamMember &member : served)
                if (member.accid == accid)
                    member.muted = QJsonDocument::fromJson(request.body).object().value("chat_banned").toBool();
            return FakeReply::ok();
        });
        // Accepts the new nickname without storing it, so a later reload serves the old one.
        server.on(QStringLiteral("PATCH ") + path + QStringLiteral("/nick"), FakeReply::ok());
    }

    QJsonObject teamJson() const
    {
        QJsonArray members;
        for (const ServedTeamMember &member : served)
            members.append(QJsonObject{{"accid", member.accid}, {"role", member.role},
                                       {"nickname", member.nickname}, {"chat_banned", member.muted}});
        // The member count of 500 and the owner "ov100" are fixed and do not follow `served`; the
        // roles in the member entries do.
        QJsonObject team{{"team_id", "t77"}, {"name", "周末徒步"}, {"owner_accid", "ov100"},
                         {"member_count", 500}, {"members", members}};
        // The key is left out altogether when no extension is set, which differs from sending an
        // empty string.
        if (!extension.isEmpty())
            team.insert("server_extension", extension);
        return team;
    }

    TeamMembersInputs inputs()
    {
        TeamMembersInputs made;
        made.screens = screens();
        // Records the accid instead of opening a person's page, so a tap on a member leaves the
        // members page on top.
        made.screens.openPerson = [this](const FriendOpening &opening) { opened.append(opening.person.accid); };
        made.teamId = QStringLiteral("t77");
        made.teamEvents = &events;
        made.timers = &time;
        return made;
    }

    // Does not wait for the load, so that tests can watch the loading state or a failure;
    // waitLoaded() does the waiting.
    TeamMembersPage *open()
    {
        page = push(new TeamMembersPage(inputs()));
        return page;
    }

    bool waitLoaded()
    {
        // Checks the page first, since the QPointer turns null if the page is closed during the
        // wait.
        const bool done = spinUntil([this] { return page && !page->state().loading(); });
        friendsPump();
        return done;
    }

    TeamMembersModel *model() const { return page->list()->membersModel(); }
    QStringList rowKeys() const
    {
        QStringList keys;
        for (const TeamMemberRowRef &row : model()->rows())
            keys.append(row->key);
        return keys;
    }
    bool hasMenu(const QString &accid) const
    {
        // A negative row means the member is not listed, which counts as having no menu.
        const int at = model()->rowOfKey(QStringLiteral("teamAllMember-") + accid);
        return at >= 0 && model()->index(at).data(TeamMembersModel::MenuKeyRole).isValid();
    }

    // Clicks a painted part of the list (row, menu button, check box) by its key.
    void clickKey(const QString &key)
    {
        const QRect rect = page->list()->keyRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        // The parts are painted and have no widgets of their own, so the click goes to the
        // viewport at the centre of the part's rectangle.
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        friendsPump();
    }

    void tapWhenShown(const QString &key)
    {
        // A failed assertion leaves only this helper, and the calling test carries on unless it
        // checks for the failure.
        ASSERT_TRUE(spinUntil([&] {
            const QWidget *widget = find(key);
            return widget && widget->isVisible();
        })) << key.toStdString();
        friendsClick(find(key));
    }

    bool shows(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    QString text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        // The marker keeps a missing label apart from one whose text is empty.
        return label ? label->text() : QStringLiteral("<none>");
    }

    // With no team id the event names no particular team; with one it can be aimed at "t77" or at
    // another team.
    void teamEvent(std::optional<QString> teamId)
    {
        TeamRefresh refresh;
        refresh.teamId = std::move(teamId);
        Q_EMIT events.events(refresh);
        friendsPump();
    }

    QList<ServedTeamMember> served;
    QString extension;
    std::optional<FakeReply> teamReply;
    std::optional<FakeReply> removeReply;
    TeamEventSource events;
    ManualTime time;
    QStringList opened;
    QPointer<TeamMembersPage> page;
};

} // namespace orvane::test
