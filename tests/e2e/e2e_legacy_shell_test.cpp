#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/composer/win_chat_composer.h"
#include "chat/screens/chat_page.h"
#include "desktop/host/desktop_host.h"
#include "legacy/windows_live_home.h"
#include "legacy/windows_live_home_page.h"
#include "legacy/windows_desktop_shell.h"
#include "phone/shell/home_shell.h"
#include "ui/window/app_layout.h"

#include <QAbstractButton>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane::test {
namespace {

// Alice's main window started as the program starts it with and without `--shell=legacy` (and
// with `--layout=phone` as well), each time over the session the first start saved.
class LegacyShellEndToEnd : public TwoUsersEndToEndTest
{
protected:
    void TearDown() override
    {
        TwoUsersEndToEndTest::TearDown();
        fixDskShell(std::nullopt);
        fixCommandLineLayout(std::nullopt);
    }

    WindowsLiveHomePage *legacyPage() const
    {
        for (QWidget *widget : alice->root->findChildren<QWidget *>(QStringLiteral("win-live-home")))
            if (auto *page = dynamic_cast<WindowsLiveHomePage *>(widget); page && page->isVisible())
                return page;
        return nullptr;
    }

    static int legacyRowOf(const WindowsLiveHomePage &page, const QString &title)
    {
        const QList<WinThreadView> &views = page.home().views();
        for (int row = 0; row < views.size(); ++row)
            if (views[row].title == title)
                return row;
        return -1;
    }

    static bool visibleKeyed(const TwoUsersEngine &engine, const QString &key)
    {
        for (QWidget *widget : engine.root->findChildren<QWidget *>(key))
            if (widget->isVisible())
                return true;
        return false;
    }
};

TEST_F(LegacyShellEndToEnd, TheShellOptionChoosesTheSignedInHome)
{
    registerAliceAndBob(QStringLiteral("在吗"));

    // No option: the current live home.
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));
    EXPECT_TRUE(visibleKeyed(*alice, QStringLiteral("dsk-live-home")));
    EXPECT_EQ(legacyPage(), nullptr);
    std::shared_ptr<MemorySecureStorage> storage = quitMainWindow(std::move(alice));

    // --shell=legacy: the three-pane window over the same account, its chats written through
    // the first desktop composer.
    fixDskShell(QStringLiteral("legacy"));
    alice = startMainWindow(QStringLiteral("alice"), storage);
    alice->root->resize(1024, 620);
    ASSERT_TRUE(waitFor([&] { return legacyPage() && legacyRowOf(*legacyPage(), bobName) >= 0; }));
    EXPECT_FALSE(visibleKeyed(*alice, QStringLiteral("dsk-live-home")));
    WindowsLiveHomePage *page = legacyPage();
    auto *list = page->findChild<QListView *>(QStringLiteral("win-thread-list"));
    ASSERT_NE(list, nullptr);
    const QModelIndex bob = list->model()->index(legacyRowOf(*page, bobName), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(bob).center());
    ASSERT_TRUE(waitFor([&] { return openChat(*alice) && chatBodies(*alice).endsWith(QStringLiteral("在吗")); }));
    ChatPage *chat = openChat(*alice);
    auto *composer = chat->findChild<WinChatComposer *>(WinChatComposer::kKey);
    ASSERT_NE(composer, nullptr) << "the legacy shell's chat writes through the first composer";
    EXPECT_FALSE(visibleKeyed(*alice, QStringLiteral("dskComposer")));
    composer->setText(QStringLiteral("旧窗口来信"));
    QTest::mouseClick(composer->findChild<QAbstractButton *>(QStringLiteral("chatComposerSend")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(QStringLiteral("旧窗口来信")); }));
    EXPECT_TRUE(waitFor([&] {
        const int row = legacyRowOf(*page, bobName);
        return row >= 0 && page->home().views().at(row).unread == 0;
    })) << "the opened chat's read mark reaches its row";
    EXPECT_TRUE(page->home().views().at(legacyRowOf(*page, bobName)).timeText.contains(QLatin1Char(':')))
        << "today's message shows its time of day: the list runs on the window's clock";
    shoot(*alice, QStringLiteral("legacy-01-chat"));
    storage = quitMainWindow(std::move(alice));

    // --shell=legacy --layout=phone: the phone layout wins.
    fixCommandLineLayout(AppLayout::Phone);
    alice = startMainWindow(QStringLiteral("alice"), storage);
    EXPECT_TRUE(waitFor([&] { return alice->root->findChild<HomeShell *>() != nullptr; }));
    EXPECT_EQ(legacyPage(), nullptr);
}

// Without a session the legacy window shows the sign-in page in its desktop card; signed in, its
// me pane is the me page.
TEST_F(LegacyShellEndToEnd, SignInCardAndMePane)
{
    registerAliceAndBob();
    fixDskShell(QStringLiteral("legacy"));
    alice = startMainWindow(QStringLiteral("alice"));
    alice->root->resize(1024, 620);
    ASSERT_TRUE(waitFor([&] { return visibleKeyed(*alice, QStringLiteral("win-login-card")); }));
    shoot(*alice, QStringLiteral("legacy-00-sign-in"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return legacyPage() != nullptr; }));
    legacyPage()->shell().choosePane(WinNav::me);
    ASSERT_TRUE(waitFor([&] {
        auto *pane = alice->root->findChild<QWidget *>(QStringLiteral("win-live-me"));
        return pane && pane->isVisible() && pane->findChild<QWidget *>(QStringLiteral("mePage"));
    }));
    EXPECT_LE(alice->root->findChild<QWidget *>(QStringLiteral("win-live-me"))->findChild<QWidget *>(QStringLiteral("mePage"))->width(),
              560);
    shoot(*alice, QStringLiteral("legacy-02-me"));
}

// Signed in with "仅本地", the list reads the IM service's local store, which opens only once
// the IM service signed in: until then it says it is loading, never that it failed, and the rows
// come as soon as the IM service is ready.
TEST_F(LegacyShellEndToEnd, ALocalOnlySignInSaysItIsLoadingUntilTheImServiceIsReady)
{
    registerAliceAndBob(QStringLiteral("在吗"));
    fixDskShell(QStringLiteral("legacy"));
    phoneDataSource = OvixDataSource::Local;
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return legacyPage() != nullptr; }));
    WindowsLiveHome &home = legacyPage()->home();
    QStringList said;
    const auto note = [&] {
        if (home.views().isEmpty())
            said.append(home.loading() ? QStringLiteral("正在加载会话") : home.emptyText());
    };
    note();
    QObject::connect(&home, &WindowsLiveHome::changed, alice->root.get(), note);
    // On a loaded machine the first read of the store may also time out behind the sign-in's
    // first sync: that too is still loading.
    ASSERT_TRUE(waitFor([&] { return legacyRowOf(*legacyPage(), bobName) >= 0; }));
    EXPECT_FALSE(said.contains(kWinLiveLoadFailedText)) << said.join(QLatin1Char(',')).toStdString();
}

} // namespace
} // namespace orvane::test
