#pragma once

#include "team_profile_fixture.h"

#include "core/transport/errors.h"
#include "friends/friend_page_kit.h"
#include "im/send/nim_uploader.h"
#include "teams/console/team_console_state.h"
#include "teams/console/team_console_view.h"

namespace orvane::test {

// An IM storage that answers uploads with a fixed address, measured or not, and records them.
class FakeTeamUploader final : public NimUploader
{
public:
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool, QString key,
                                      NimUploadProgress) override
    {
        uploads.append({fileName, key, bytes.size()});
        if (fails)
            throw StateError(QStringLiteral("storage down"));
        NimUploadMeta meta;
        meta.url = QStringLiteral("https://img.example.test/") + fileName;
        meta.width = width;
        meta.height = height;
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        throw StateError(QStringLiteral("not here"));
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    struct Upload
    {
        QString name;
        QString key;
        qsizetype size = 0;
    };
    QList<Upload> uploads;
    bool fails = false;
    std::optional<int> width;
    std::optional<int> height;
};

// The console of team "t77" over the loopback server, opened as "ov1".
class TeamConsoleFixture : public TeamProfileFixture
{
protected:
    // The team with the user in `role`, four others, and the fields given on top.
    static QByteArray consoleTeam(const QString &role, const QJsonObject &extra = {})
    {
        QJsonObject team = QJsonDocument::fromJson(teamJson(QStringLiteral("周末徒步"), role, 4)).object();
        team.insert(QStringLiteral("member_limit"), 200);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            team.insert(it.key(), it.value());
        return friendsJson(team);
    }

    TeamProfileInputs consoleInputs()
    {
        TeamProfileInputs made = inputs();
        made.console = true;
        made.uploader = uploader;
        made.consoleSeams.pickImage = [this](QString accept) -> QCoro::Task<std::optional<PickedLocalFile>> {
            accepts.append(accept);
            co_return picked;
        };
        return made;
    }

    TeamProfilePage *openConsole(const QByteArray &team)
    {
        server.on(kTeamRoute, FakeReply::ok(team));
        open(consoleInputs());
        return page;
    }

    TeamConsoleView *view() const { return page ? page->consoleView() : nullptr; }

    // Whether the key's widget shows, and for rows, whether it acts on a tap.
    bool tappable(const QString &key) const
    {
        const auto *row = find<FriendTapRow>(key);
        return row && row->isVisible() && row->hasAction();
    }

    std::shared_ptr<FakeTeamUploader> uploader = std::make_shared<FakeTeamUploader>();
    std::optional<PickedLocalFile> picked;
    QStringList accepts;
};

} // namespace orvane::test
