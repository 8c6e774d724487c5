#include "three_users_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "platform/memory_secure_storage.h"

namespace orvane::test {
namespace {

// The users register through the development server and sign in through their windows:
// A and B on the desktop sign-in window, C on the phone sign-in page with a mailed code.
TEST_F(ThreeUsersTest, Step0EveryUserSignsInThroughItsOwnWindow)
{
    run->a = startDesktop(QStringLiteral("a"));
    run->b = startDesktop(QStringLiteral("b"));
    run->c = std::make_unique<ProcessWindow>();
    run->c->name = QStringLiteral("c");
    const struct
    {
        UserWindow *window;
        QString email;
        QString nickname;
    } users[] = {{run->a.get(), QStringLiteral("a@example.test"), QStringLiteral("艾丽丝")},
                 {run->b.get(), QStringLiteral("b@example.test"), QStringLiteral("鲍勃")},
                 {run->c.get(), QStringLiteral("c@example.test"), QStringLiteral("陈晨")}};
    for (const auto &user : users) {
        user.window->email = user.email;
        user.window->nickname = user.nickname;
        user.window->session = registerNamed(user.email, user.nickname);
    }
    DevAccount account = *run->server->accounts().byEmail(run->c->email);
    account.deviceVerification = true;
    run->server->accounts().update(account);

    ASSERT_TRUE(run->a->root && run->b->root);
    ASSERT_TRUE(startPhone(*run->c)) << "the phone engine's process starts";
    ASSERT_NO_FATAL_FAILURE(signInOnDesktop(*run->a));
    ASSERT_NO_FATAL_FAILURE(signInOnDesktop(*run->b));
    ASSERT_NO_FATAL_FAILURE(signInOnPhone(*run->c));
    shoot(*run->a, QStringLiteral("02-home"));
    shoot(*run->c, QStringLiteral("02-home"));
}

} // namespace
} // namespace orvane::test
