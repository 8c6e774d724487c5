// Two people chatting through the program's real main windows on the development server: each
// signs in with a password, opens the other's conversation from the list and writes with the
// composer. Every step is checked on what the windows show and leaves a screenshot.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "desktop/live/dsk_conversation_model.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>

namespace orvane::test {
namespace {

using TwoUsersChat = TwoUsersEndToEndTest;

QString shownTitle(const TwoUsersEngine &engine)
{
    for (auto *label : engine.root->findChildren<QLabel *>(QStringLiteral("dsk-stage-title"))) {
        if (label->isVisible())
            return label->text();
    }
    return QString();
}

TEST_F(TwoUsersChat, ATextTypedByOneUserReachesTheOthersListAndChatAndTheReplyComesBack)
{
    const QString aliceName = QStringLiteral("艾丽丝");
    const QString bobName = QStringLiteral("鲍勃");
    const QString carolName = QStringLiteral("卡萝尔");
    const SessionInfo aliceAccount = registerNamed(QStringLiteral("alice@example.test"), aliceName);
    const SessionInfo bobAccount = registerNamed(QStringLiteral("bob@example.test"), bobName);
    const SessionInfo carolAccount = registerNamed(QStringLiteral("carol@example.test"), carolName);
    befriend(aliceAccount, bobAccount);
    befriend(bobAccount, carolAccount);
    // Bob wrote to Alice a while ago and Carol to Bob since: Carol's row is Bob's top one.
    const QString greeting = QStringLiteral("你好，我是鲍勃");
    sendThroughApi(bobAccount, aliceAccount.accid, greeting);
    time.advance(std::chrono::minutes(2));
    sendThroughApi(carolAccount, bobAccount.accid, QStringLiteral("周末有空吗"));
    time.advance(std::chrono::minutes(2));

    alice = startMainWindow(QStringLiteral("alice"));
    bob = startMainWindow(QStringLiteral("bob"));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*bob, QStringLiteral("bob@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRows(*bob).size() == 2 && listRows(*alice).size() == 1; }))
        << listRows(*alice).join(QLatin1Char(',')).toStdString() << " / "
        << listRows(*bob).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(listRows(*alice), QStringList{bobName + QStringLiteral("|1")});
    EXPECT_EQ(listRows(*bob), (QStringList{carolName + QStringLiteral("|1"), aliceName + QStringLiteral("|0")}));
    shoot(*alice, QStringLiteral("03-home"));
    shoot(*bob, QStringLiteral("03-home"));

    // Alice opens Bob's conversation from her list: his greeting shows and her unread goes.
    clickListRow(*alice, bobName);
    const bool opened = waitFor([&] { return chatBodies(*alice).contains(greeting); });
    shoot(*alice, QStringLiteral("04-alice-opens-bob"));
    ASSERT_TRUE(opened) << chatBodies(*alice).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shownTitle(*alice), bobName);
    EXPECT_TRUE(waitFor([&] { return listRows(*alice) == QStringList{bobName + QStringLiteral("|0")}; }))
        << listRows(*alice).join(QLatin1Char(',')).toStdString();

    // She types and presses send: her bubble shows and the field empties.
    const QString text = QStringLiteral("下午三点见");
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*alice, text));
    ASSERT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(text); }))
        << chatBodies(*alice).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(openChat(*alice)->findChild<QPlainTextEdit *>(QStringLiteral("dskComposerField"))->toPlainText().isEmpty());
    shoot(*alice, QStringLiteral("05-alice-sent"));

    // Bob's list: Alice's row moves above Carol's with one unread.
    EXPECT_TRUE(waitFor([&] {
        return listRows(*bob) == QStringList{aliceName + QStringLiteral("|1"), carolName + QStringLiteral("|1")};
    })) << listRows(*bob).join(QLatin1Char(',')).toStdString();
    shoot(*bob, QStringLiteral("06-bob-list"));

    // Bob opens it: the text is in his chat, and the row is read.
    clickListRow(*bob, aliceName);
    EXPECT_TRUE(waitFor([&] { return chatBodies(*bob).endsWith(text); }))
        << chatBodies(*bob).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shownTitle(*bob), aliceName);
    EXPECT_TRUE(waitFor([&] { return listRows(*bob).value(0) == aliceName + QStringLiteral("|0"); }))
        << listRows(*bob).join(QLatin1Char(',')).toStdString();
    shoot(*bob, QStringLiteral("07-bob-opens-alice"));

    // Bob replies; Alice, whose chat is open, sees it.
    const QString reply = QStringLiteral("好的，不见不散");
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*bob, reply));
    EXPECT_TRUE(waitFor([&] { return chatBodies(*bob).endsWith(reply); }))
        << chatBodies(*bob).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(reply); }))
        << chatBodies(*alice).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(chatBodies(*alice), (QStringList{greeting, text, reply}));
    // Her list row follows the newest message of the open chat.
    EXPECT_TRUE(waitFor([&] {
        auto *rows = alice->root->findChild<QListView *>(QStringLiteral("dsk-rows"));
        return rows->model()->index(0, 0).data(DskConversationModel::PreviewRole).toString() == reply;
    }, std::chrono::seconds(10))) << "Alice's row still previews an older message";
    shoot(*bob, QStringLiteral("08-bob-replied"));
    shoot(*alice, QStringLiteral("08-alice-sees-reply"));
}

} // namespace
} // namespace orvane::test
