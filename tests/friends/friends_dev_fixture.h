#pragma once

#include "friends_fixture.h"

#include "core/api/auth_api.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"

namespace orvane::test {

// 艾丽丝 and 鲍勃 signed up on the development server, its log kept, with the pages' window and
// stack of the friends fixture; the client speaks to this server.
class FriendsDevFixture : public FriendsFixture
{
protected:
    FriendsDevFixture()
    {
        QObject::connect(&dev, &DevServer::logged, &dev, [this](const QString &line) { log.append(line); });
        EXPECT_TRUE(dev.start());
        client = std::make_shared<IoCoreClient>(dev.apiBase(), time);
        alice = signUp(QStringLiteral("alice@example.test"), QStringLiteral("艾丽丝"));
        bob = signUp(QStringLiteral("bob@example.test"), QStringLiteral("鲍勃"));
    }

    ~FriendsDevFixture() override
    {
        friendsPump();
        delete stack;
        stack = nullptr;
        friendsPump();
        // Nothing of the client outlives the server and the clock it was made with.
        client.reset();
    }

    SessionInfo signUp(const QString &email, const QString &nickname)
    {
        dev.accounts().create(email, nickname, QStringLiteral("Passw0rd!"));
        return runTask(client->login(kDesktopDeviceName, email, QStringLiteral("Passw0rd!"), QStringLiteral("windows"),
                                     QString(), QStringLiteral("device-1")));
    }

    // Makes the accounts friends through the product API, as the server lets only friends
    // write to each other and share teams.
    void makeFriends(const SessionInfo &a, const SessionInfo &b)
    {
        const FriendRequestItem request = runTask(client->friendRequestCreate(a.token, std::nullopt, b.accid));
        runTask(client->friendRequestAccept(b.token, request.id));
    }

    // The server's log lines of requests whose method and path start with the text (and end
    // with `ending`).
    int served(const QString &methodAndPath, const QString &ending = {}) const
    {
        int count = 0;
        for (const QString &entry : log) {
            const QString request = entry.section(QStringLiteral(" -> "), 0, 0);
            count += request.startsWith(methodAndPath) && request.endsWith(ending);
        }
        return count;
    }

    ManualTime time;
    DevServer dev{DevServer::Options{}, time, time};
    QStringList log;
    SessionInfo alice;
    SessionInfo bob;
};

} // namespace orvane::test
