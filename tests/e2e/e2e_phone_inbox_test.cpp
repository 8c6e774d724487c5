#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/chat_alert_store.h"
#include "core/records/team_profile.h"
#include "core/base/brand.h"
#include "core/transport/network_link.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "notices/sound_service.h"
#include "phone/hidden/hidden_inbox_page.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/login/login_page.h"
#include "phone/plus/home_plus_float_menu.h"
#include "phone/search/search_hidden_page.h"
#include "phone/shell/home_shell.h"
#include "friends/forward_target_picker_page.h"
#include "friends/forward_target_list.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "run_task.h"
#include "ui/kit/ovix_toast.h"
#include "ui/window/app_layout.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSize>
#include <QTest>

namespace orvane::test {
namespace {

class CountingSounds final : public SoundServicePort
{
public:
    using SoundServicePort::playFriendRequest;
    bool playMessage(bool muted, bool, ChatAlertPrefs) override
    {
        if (!muted)
            ++plays;
        return !muted;
    }
    bool playFriendRequest(bool, ChatAlertPrefs) override { return false; }
    int plays = 0;
};

// Alice's main window in the phone layout (started as `--layout=phone` starts it), signed in
// through its own sign-in page; Bob writes from the product API or his own IM client.
class PhoneInboxTest : public TwoUsersEndToEndTest
{
protected:
    void SetUp() override
    {
        fixCommandLineLayout(AppLayout::Phone);
        TwoUsersEndToEndTest::SetUp();
        windowSounds = &sounds;
    }
    void TearDown() override
    {
        // The list's reads may still be waiting (the joined-teams check sleeps 1.5 s on the IM
        // client's own timers before asking again): the list leaves for good first, so no poll
        // starts another, and what runs is let finish before the window goes.
        if (alice && inbox()) {
            inbox()->state().end();
            for (int turn = 0; turn < 3; ++turn) {
                time.advance(std::chrono::milliseconds(1600));
                waitFor([] { return false; }, std::chrono::milliseconds(700));
            }
        }
        networkLink().releaseSend();
        TwoUsersEndToEndTest::TearDown();
        fixCommandLineLayout(std::nullopt);
    }

    void startAlice(const QString &email = QStringLiteral("alice@example.test"),
                    const QString &password = QStringLiteral("Passw0rd!"))
    {
        alice = startMainWindow(QStringLiteral("alice"));
        alice->root->resize(kPhoneWindowWidth, kPhoneWindowHeight);
        // The splash gives way to the sign-in page, laid out in the narrow window.
        ASSERT_TRUE(waitFor([&] {
            auto *primary = alice->root->findChild<QWidget *>(QStringLiteral("authPrimaryButton"));
            return primary && primary->isVisible();
        }));
        shoot(*alice, QStringLiteral("phone-00-sign-in"));
        EXPECT_NE(alice->root->findChild<LoginPage *>(), nullptr) << "the phone layout signs in on its own page";
        auto *close = alice->root->findChild<QWidget *>(QStringLiteral("dsk-login-caption-close"));
        EXPECT_TRUE(!close || !close->isVisible()) << "the framed narrow window draws no caption of its own";
        ASSERT_NO_FATAL_FAILURE(
            signInThroughWindow(*alice, email, password));
        ASSERT_TRUE(waitFor([&] { return inbox() && inbox()->bodyKey() != QLatin1String("inboxSkeleton"); }));
    }

    HomeShell *shell() const { return alice->root->findChild<HomeShell *>(); }
    InboxPage *inbox() const { return shell() ? shell()->inbox() : nullptr; }

    // The list's rows, top first: "title|unread" and a "|muted" mark.
    QStringList rows() const
    {
        QStringList out;
        if (!inbox())
            return out;
        for (const ConversationRow &row : inbox()->model().rows())
            out.append(row->peer.title() + QLatin1Char('|') + QString::number(row->unread)
                       + (row->muted ? QStringLiteral("|muted") : QString()));
        return out;
    }
    QStringList hiddenRows() const
    {
        QStringList out;
        for (const ConversationRow &row : shell()->hiddenInbox()->model().rows())
            out.append(row->peer.title() + (row->muted ? QStringLiteral("|muted") : QString()));
        return out;
    }
    QRect rowRect(const QString &title) const
    {
        InboxListModel &model = inbox()->model();
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.rowAt(i)->peer.title() == title)
                return inbox()->list()->visualRect(model.index(i));
        }
        return {};
    }
    // The row's sheet by the context-menu click, then the entry with this key.
    void chooseAction(const QString &title, const QString &key, const QString &shot = QString())
    {
        const QRect rect = rowRect(title);
        ASSERT_TRUE(rect.isValid()) << title.toStdString();
        QWidget *viewport = inbox()->list()->viewport();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rect.center(), viewport->mapToGlobal(rect.center()));
        QCoreApplication::sendEvent(viewport, &menu);
        QAbstractButton *entry = nullptr;
        ASSERT_TRUE(waitFor([&] { return (entry = alice->root->findChild<QAbstractButton *>(key)) != nullptr; }));
        if (!shot.isEmpty()) {
            waitFor([] { return false; }, std::chrono::milliseconds(500)); // the sheet slides in
            shoot(*alice, shot);
        }
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    QStringList toasts() const
    {
        QStringList out;
        // The toast class has no meta-object of its own: found by its key.
        for (QWidget *widget : alice->root->findChildren<QWidget *>(QStringLiteral("ovix-toast")))
            out.append(static_cast<OvixToast *>(widget)->text());
        return out;
    }
    // Lets the list run a few polls (4 s each) on the test's clock.
    void runPolls(int count)
    {
        for (int i = 0; i < count; ++i) {
            time.advance(std::chrono::seconds(4));
            waitFor([] { return false; }, std::chrono::milliseconds(300));
        }
    }
    // A reload as the read model's refresh signal starts one, without the clock moving.
    void reloadNow()
    {
        runTask(inbox()->state().reload(true));
        spinUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    QString brandTitle(int unread) const
    {
        const QString name = Brand::current().displayName;
        return unread > 0 ? name + QStringLiteral(" (%1)").arg(unread) : name;
    }

    CountingSounds sounds;
};

// Signed in through the program's own start-up, the home has all six faces, the notice banner
// over them, and the search face finds a friend on the development server.
TEST_F(PhoneInboxTest, SignedInHomeHasSixFacesAndTheSearchFindsAFriend)
{
    const Pair pair = registerAliceAndBob();
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_NE(shell()->contacts(), nullptr);
    ASSERT_NE(shell()->social(), nullptr);
    ASSERT_NE(shell()->search(), nullptr);
    EXPECT_NE(shell()->noticeBanner(), nullptr) << "the home hands the shell its notice center";
    shell()->tapTab(3);
    shell()->swipeBy(1);
    ASSERT_TRUE(waitFor([&] { return !shell()->busy(); }));
    ASSERT_EQ(shell()->face(), ShellFace::hiddenSearch);
    shell()->search()->field()->setText(bobName);
    shell()->search()->state().submit(bobName);
    ASSERT_TRUE(waitFor([&] { return shell()->search()->findChild<QWidget *>(QStringLiteral("searchHit-contact-0")); }));
    shoot(*alice, QStringLiteral("phone-00-search"));
}

// The me face is the program's own me page, and its entries and the social page's moments
// open their pages over the home.
TEST_F(PhoneInboxTest, MeAndSocialEntriesOpenTheirPages)
{
    registerAliceAndBob();
    ASSERT_NO_FATAL_FAILURE(startAlice());
    shell()->tapTab(3);
    ASSERT_TRUE(waitFor([&] { return !shell()->busy() && shell()->face() == ShellFace::me; }));
    ASSERT_NE(shell()->findChild<QWidget *>(QStringLiteral("mePage")), nullptr);
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    shoot(*alice, QStringLiteral("phone-20-me"));

    struct Entry
    {
        int tab;
        QString row;
        QString page;
    };
    const Entry entries[] = {
        {3, QStringLiteral("meItem-settings"), QStringLiteral("settings-page")},
        {3, QStringLiteral("meItem-feedback"), QStringLiteral("feedbackPage")},
        {3, QStringLiteral("meItem-moments"), QStringLiteral("momentsTimelinePage")},
        {2, QStringLiteral("socialEntry-moments"), QStringLiteral("momentsTimelinePage")},
    };
    for (const Entry &entry : entries) {
        shell()->tapTab(entry.tab);
        ASSERT_TRUE(waitFor([&] { return !shell()->busy(); }));
        auto *row = shell()->findChild<QWidget *>(entry.row);
        ASSERT_TRUE(row && row->isVisible()) << entry.row.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        QWidget *page = nullptr;
        ASSERT_TRUE(waitFor([&] {
            page = alice->root->findChild<QWidget *>(entry.page);
            return page && page->isVisible();
        })) << entry.row.toStdString();
        waitFor([] { return false; }, std::chrono::milliseconds(300));
        shoot(*alice, QStringLiteral("phone-21-") + entry.row);
        PageStack *stack = PageStack::of(page);
        ASSERT_TRUE(stack);
        stack->pop();
        ASSERT_TRUE(waitFor([&] { return !alice->root->findChild<QWidget *>(entry.page); })) << entry.page.toStdString();
    }
}

// Three messages show "3" and the brand with " (3)"; opening and leaving the chat clears it at
// once and it stays cleared; muted, the row keeps its count for the dot and the title drops it.
TEST_F(PhoneInboxTest, UnreadCountTitleOpeningAndMuting)
{
    const Pair pair = registerAliceAndBob();
    ASSERT_NO_FATAL_FAILURE(startAlice());
    EXPECT_EQ(inbox()->bodyKey(), QStringLiteral("inboxBlank"));
    shoot(*alice, QStringLiteral("phone-01-empty"));

    for (int i = 1; i <= 3; ++i)
        sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("第%1条").arg(i));
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|3")}; }))
        << rows().join(',').toStdString();
    EXPECT_EQ(inbox()->title(), brandTitle(3));
    EXPECT_EQ(shell()->unmutedUnread(), 3);
    shoot(*alice, QStringLiteral("phone-02-list"));

    QTest::mouseClick(inbox()->list()->viewport(), Qt::LeftButton, {}, rowRect(bobName).center() + QPoint(60, 0));
    QWidget *chat = nullptr;
    ASSERT_TRUE(waitFor([&] { return (chat = alice->root->findChild<QWidget *>(QStringLiteral("phoneChatPage"))) != nullptr && chat->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(QStringLiteral("第3条")); }));
    QTest::keyClick(chat, Qt::Key_Escape); // back to the list
    ASSERT_TRUE(waitFor([&] { return inbox()->isVisible(); })) << "Esc leaves the chat page";
    // Cleared as the page closes, before any reload could bring a count.
    EXPECT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|0")}; },
                        std::chrono::milliseconds(500)))
        << rows().join(',').toStdString();
    EXPECT_EQ(inbox()->title(), brandTitle(0));
    runPolls(3);
    EXPECT_EQ(rows(), QStringList{bobName + QStringLiteral("|0")}) << "and stays cleared";

    ASSERT_NO_FATAL_FAILURE(
        chooseAction(bobName, QStringLiteral("conversationAction-mute"), QStringLiteral("phone-03-row-sheet")));
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|0|muted")}; }))
        << rows().join(',').toStdString();
    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("第4条"));
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|1|muted")}; }))
        << rows().join(',').toStdString();
    EXPECT_EQ(inbox()->title(), brandTitle(0)) << "muted unread stays out of the title";
    EXPECT_EQ(shell()->mutedUnread(), 1);
    shoot(*alice, QStringLiteral("phone-03-muted"));
}

// The first rows painted sound nothing; a new message sounds once.
TEST_F(PhoneInboxTest, FirstPaintIsSilentAndANewMessageSoundsOnce)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("你好"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|1")}; }));
    runPolls(1);
    EXPECT_EQ(sounds.plays, 0);
    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("在吗"));
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|2")}; }));
    runPolls(2);
    EXPECT_EQ(sounds.plays, 1);
}

// Hiding moves the row to the hidden chats, muted; an unmute from Alice's other client brings
// it back, unmuted, on the next reload that sees it.
TEST_F(PhoneInboxTest, HiddenRowComesBackWhenAnotherClientUnmutesIt)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("你好"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }));
    // Her other client signs in with the window's own session (a new password sign-in would
    // replace it).
    const std::unique_ptr<ImClient> other = signInIm(inbox()->state().account());
    const std::shared_ptr<SdkNimReadPort> otherPort = createNimReadPort(*other->sdk);

    ASSERT_NO_FATAL_FAILURE(chooseAction(bobName, QStringLiteral("conversationAction-hide")));
    ASSERT_TRUE(waitFor([&] { return rows().isEmpty() && hiddenRows() == QStringList{bobName + QStringLiteral("|muted")}; }))
        << rows().join(',').toStdString() << " / " << hiddenRows().join(',').toStdString();
    EXPECT_EQ(inbox()->bodyKey(), QStringLiteral("inboxBlank"));
    shell()->enterHidden();
    EXPECT_EQ(shell()->face(), ShellFace::hiddenChats);
    ASSERT_TRUE(waitFor([&] { return !shell()->busy(); })) << "the swipe ends";
    shoot(*alice, QStringLiteral("phone-04-hidden"));
    shell()->leaveHidden();
    ASSERT_TRUE(waitFor([&] { return !shell()->busy() && shell()->face() == ShellFace::chats; }));
    // A reload sees her own mute before the other client changes anything.
    reloadNow();
    runPolls(2);
    EXPECT_TRUE(rows().isEmpty()) << "her own mute keeps it hidden";

    runTask(otherPort->setConversationMuted(false, 1, pair.bob.accid, false));
    // The table keeps a mute made here against shots that bring nothing newer: the other
    // client's unmute shows with the next message.
    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("还在吗"));
    ASSERT_TRUE(waitFor([&] {
        const ConversationSummary row = runTask(inbox()->state().args().reads->listConversations(
                                                    inbox()->state().account().token, inbox()->state().account().accid))
                                            .value(0);
        return !row.muted && row.lastBody == QStringLiteral("还在吗");
    }));
    reloadNow();
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{bobName + QStringLiteral("|2")}; }))
        << rows().join(',').toStdString() << " / " << hiddenRows().join(',').toStdString();
    EXPECT_TRUE(hiddenRows().isEmpty());
}

// An unmute that lands less than 4 s after this page hid (and so muted) the conversation reads
// as the page's own change: the row stays hidden.
TEST_F(PhoneInboxTest, UnmuteSoonAfterHidingHereKeepsTheRowHidden)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("你好"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }));
    const std::unique_ptr<ImClient> other = signInIm(inbox()->state().account());
    const std::shared_ptr<SdkNimReadPort> otherPort = createNimReadPort(*other->sdk);

    ASSERT_NO_FATAL_FAILURE(chooseAction(bobName, QStringLiteral("conversationAction-hide")));
    ASSERT_TRUE(waitFor([&] { return rows().isEmpty() && hiddenRows() == QStringList{bobName + QStringLiteral("|muted")}; }));
    reloadNow(); // sees the mute made here
    time.advance(std::chrono::seconds(1));

    runTask(otherPort->setConversationMuted(false, 1, pair.bob.accid, false));
    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("还在吗"));
    ASSERT_TRUE(waitFor([&] {
        const ConversationSummary row = runTask(inbox()->state().args().reads->listConversations(
                                                    inbox()->state().account().token, inbox()->state().account().accid))
                                            .value(0);
        return !row.muted && row.lastBody == QStringLiteral("还在吗");
    }));
    time.advance(std::chrono::seconds(2)); // 3 s after hiding
    reloadNow();
    EXPECT_TRUE(rows().isEmpty()) << rows().join(',').toStdString();
    EXPECT_EQ(hiddenRows().size(), 1) << hiddenRows().join(',').toStdString();
}

// Bob's nickname is shown as he typed it, never read as markup.
TEST_F(PhoneInboxTest, NicknameWithMarkupIsShownLiterally)
{
    const SessionInfo a = registerNamed(QStringLiteral("alice@example.test"), aliceName);
    const SessionInfo b = registerNamed(QStringLiteral("bob@example.test"), QStringLiteral("<b>x</b>"));
    befriend(a, b);
    sendThroughApi(b, a.accid, QStringLiteral("你好"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rows() == QStringList{QStringLiteral("<b>x</b>|1")}; }))
        << rows().join(',').toStdString();
    const QModelIndex index = inbox()->model().index(0);
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), QStringLiteral("单聊 <b>x</b>"));

    // The menu key opens the current row's sheet as a long press does.
    inbox()->list()->setCurrentIndex(index);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), inbox()->list()->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(inbox()->list(), &menuKey);
    QAbstractButton *cancel = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (cancel = alice->root->findChild<QAbstractButton *>(QStringLiteral("conversationAction-cancel"))) != nullptr;
    }));
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// With sending held, the delete says the cloud follows later, and the row stays away while
// the IM cloud still lists it.
TEST_F(PhoneInboxTest, DeleteWhileTheLinkIsDownRemovesLocallyFirst)
{
    registerAliceAndBob(QStringLiteral("你好"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }));
    networkLink().holdSend();

    ASSERT_NO_FATAL_FAILURE(chooseAction(bobName, QStringLiteral("conversationAction-delete")));
    QLabel *body = nullptr;
    ASSERT_TRUE(waitFor([&] { return (body = alice->root->findChild<QLabel *>(QStringLiteral("conversationDeleteConfirmBody"))) != nullptr; }));
    EXPECT_EQ(body->text(), QStringLiteral("将先从本机移除，联网后同步从云端删除"));
    shoot(*alice, QStringLiteral("phone-05-delete-confirm"));
    auto *confirm = alice->root->findChild<QAbstractButton *>(QStringLiteral("conversationDeleteConfirm"));
    ASSERT_TRUE(confirm && confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return toasts().contains(QStringLiteral("已在本机删除；云端同步将在联网后完成")); }))
        << toasts().join(',').toStdString();
    EXPECT_TRUE(rows().isEmpty());
    runPolls(3);
    EXPECT_TRUE(rows().isEmpty()) << rows().join(',').toStdString();
}

// Alice leaves a team on another client: the team's row leaves her phone list and the
// conversation's alert preferences are forgotten.
TEST_F(PhoneInboxTest, LeavingATeamElsewhereRemovesItsRowAndAlertPrefs)
{
    const Pair pair = registerAliceAndBob();
    const TeamProfile team = runTask(client->createTeam(pair.bob.token, QStringLiteral("周末爬山"), {pair.alice.accid}));
    ASSERT_GT(team.conversationId, 0);
    SendMessageOptions text;
    text.text = QStringLiteral("集合啦");
    runTask(client->sendMessage(pair.bob.token, QStringLiteral("team-hello"), team.conversationId,
                                QStringLiteral("text"), text));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    // Team rows show once the list has a table that tells joined teams from left ones (or after 15 s).
    // The chat settings keep a conversation's alert preferences under its IM conversation id:
    // wait for the row as the IM service lists it.
    ASSERT_TRUE(waitFor([&] {
        const ConversationRow row = inbox()->model().rowAt(0);
        return rows().size() == 1 && rows().first().startsWith(QStringLiteral("周末爬山|")) && row->nimConversationId
               && !row->nimConversationId->isEmpty();
    })) << rows().join(',').toStdString();
    const QString key = *inbox()->model().rowAt(0)->nimConversationId;
    const QString accid = inbox()->state().account().accid;
    runTask(ChatAlertStore::instance().save(accid, key, ChatAlertPrefs{false, false}));

    // Her other client (the product API with her session) leaves the team.
    runTask(client->leaveTeam(inbox()->state().account().token, team.teamId));
    ASSERT_TRUE(waitFor([&] { return rows().isEmpty(); })) << rows().join(',').toStdString();
    EXPECT_TRUE(waitFor([&] { return runTask(ChatAlertStore::instance().load(accid, key)) == ChatAlertPrefs{}; }))
        << "the left team's alert preferences are forgotten";
    runPolls(2);
    EXPECT_TRUE(rows().isEmpty()) << "and the row stays away";
}

// A fresh device's first sign-in (nothing chosen, so the list reads the IM service's local
// database): the team conversation the IM sync brings is in the list as soon as that sync has
// landed, without waiting for a poll or the team rows' fallback timer.
TEST_F(PhoneInboxTest, FirstSignInOnAFreshDeviceListsTheSeededTeamAtOnce)
{
    const QList<std::pair<QString, QString>> seeded = server->seedDemoAccounts();
    QString password;
    for (const auto &[email, secret] : seeded) {
        if (email == QLatin1String("demo2@orvane.example"))
            password = secret;
    }
    ASSERT_FALSE(password.isEmpty());
    phoneDataSource.reset(); // nothing chosen yet on this device
    const Instant started = time.nowMicros();
    ASSERT_NO_FATAL_FAILURE(startAlice(QStringLiteral("demo2@orvane.example"), password));
    const auto both = [&] {
        const QStringList shown = rows();
        return shown.size() == 2 && shown.filter(QStringLiteral("演示群|")).size() == 1;
    };
    // Real answers only: the test clock stands still, so no poll and no fallback runs.
    EXPECT_TRUE(spinUntil(both, std::chrono::seconds(10))) << rows().join(',').toStdString();
    EXPECT_LT(time.nowMicros() - started, Instant(4'000'000)) << "no poll had to run";
}

// A member approved into a team elsewhere: the team's row counts the new member as soon as the
// IM service's team event arrives, without a poll.
TEST_F(PhoneInboxTest, ATeamRowCountsAMemberApprovedElsewhereAtOnce)
{
    const Pair pair = registerAliceAndBob();
    const SessionInfo carol = registerNamed(QStringLiteral("carol@example.test"), QStringLiteral("卡萝尔"));
    const TeamProfile team = runTask(client->createTeam(pair.bob.token, QStringLiteral("周末爬山"), {pair.alice.accid}));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    const auto teamCount = [&]() -> std::optional<int> {
        for (const ConversationRow &row : inbox()->model().rows()) {
            if (row->peer.isTeam())
                return row->peer.memberCount;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return teamCount() == 2; })) << rows().join(',').toStdString();

    runTask(client->applyJoinTeam(carol.token, team.teamId, QStringLiteral("我是卡萝尔")));
    const QList<TeamJoinApplication> waiting = runTask(client->joinApplications(pair.bob.token, team.teamId));
    ASSERT_EQ(waiting.size(), 1);
    runTask(client->decideJoinApplication(pair.bob.token, team.teamId, waiting.first().id, QStringLiteral("accept")));
    EXPECT_TRUE(spinUntil([&] { return teamCount() == 3; }, std::chrono::seconds(10)))
        << teamCount().value_or(-1);
}

// Alice writes through the phone composer of her full-page chat; Bob's IM client receives the
// text from her, and her chat shows it sent.
TEST_F(PhoneInboxTest, ATextWrittenInThePhoneComposerReachesBob)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("早"));
    const auto bobIm = signInIm(pair.bob);
    ASSERT_NO_FATAL_FAILURE(startAlice());
    ASSERT_TRUE(waitFor([&] { return rowRect(bobName).isValid(); })) << rows().join(',').toStdString();
    QTest::mouseClick(inbox()->list()->viewport(), Qt::LeftButton, {}, rowRect(bobName).center() + QPoint(60, 0));
    QWidget *chat = nullptr;
    ASSERT_TRUE(waitFor([&] {
        chat = alice->root->findChild<QWidget *>(QStringLiteral("phoneChatPage"));
        return chat && chat->isVisible() && chatBodies(*alice).endsWith(QStringLiteral("早"));
    }));
    auto *field = chat->findChild<QPlainTextEdit *>(QStringLiteral("chatComposerField"));
    auto *plus = chat->findChild<QWidget *>(QStringLiteral("chatComposerPlus"));
    auto *send = chat->findChild<QWidget *>(QStringLiteral("chatComposerSend"));
    ASSERT_TRUE(field && plus && send) << "the phone composer, not the desktop one";
    EXPECT_EQ(chat->findChild<QWidget *>(QStringLiteral("dskComposerField")), nullptr);

    const QString text = QStringLiteral("晚上七点见");
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    // Chinese comes from the input method as one committed string.
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(send->isVisible());
    EXPECT_FALSE(plus->isVisible());
    QTest::mouseClick(send, Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] {
        for (const NimMessage &message : bobIm->received)
            if (message.text == text)
                return true;
        return false;
    }));
    for (const NimMessage &message : bobIm->received)
        if (message.text == text)
            EXPECT_EQ(message.senderId, pair.alice.accid);
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(text); }))
        << chatBodies(*alice).join('|').toStdString();
    EXPECT_TRUE(plus->isVisible()) << "the empty field shows plus again";
    shoot(*alice, QStringLiteral("phone-10-composer-sent"));
}

// The list's plus menu in the running program: four rows, "单聊" picks Bob among the friends and
// opens the chat the server gives, and the hidden row shows the hidden chats.
TEST_F(PhoneInboxTest, PlusMenuStartsAOneToOneChatAndShowsTheHiddenChats)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("嗨"));
    ASSERT_NO_FATAL_FAILURE(startAlice());
    auto *plus = alice->root->findChild<QWidget *>(QStringLiteral("inboxAction-plus"));
    ASSERT_TRUE(plus && plus->isVisible());
    const auto layer = [&] {
        return dynamic_cast<HomePlusFloatLayer *>(alice->root->findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")));
    };
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return layer() != nullptr; }));
    ASSERT_EQ(layer()->rows().size(), 4);
    shoot(*alice, QStringLiteral("phone-11-plus-menu"));

    QTest::mouseClick(layer()->findChild<QWidget *>(QStringLiteral("plusMenu-chat")), Qt::LeftButton);
    ForwardTargetPickerPage *picker = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The page has no meta-object of its own: found by its class.
        picker = nullptr;
        for (QWidget *widget : alice->root->findChildren<QWidget *>())
            if (auto *page = dynamic_cast<ForwardTargetPickerPage *>(widget))
                picker = page;
        return picker && !picker->state()->loading();
    }));
    const QString bobRow = QStringLiteral("forwardPick-contact-") + pair.bob.accid;
    ASSERT_GE(picker->model()->rowOf(bobRow), 0);
    picker->clickRow(bobRow);
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QWidget *chat = nullptr;
    ASSERT_TRUE(waitFor([&] {
        chat = alice->root->findChild<QWidget *>(QStringLiteral("phoneChatPage"));
        return chat && chat->isVisible() && chatBodies(*alice).endsWith(QStringLiteral("嗨"));
    }));
    PageStack::of(chat)->pop();
    ASSERT_TRUE(waitFor([&] { return !alice->root->findChild<QWidget *>(QStringLiteral("phoneChatPage")); }));

    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return layer() != nullptr; }));
    QTest::mouseClick(layer()->findChild<QWidget *>(QStringLiteral("plusMenu-hidden")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shell()->face() == ShellFace::hiddenChats; }));
}

} // namespace
} // namespace orvane::test
