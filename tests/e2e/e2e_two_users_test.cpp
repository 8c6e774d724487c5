// Two people chatting through the program's real main windows on the development server: each
// signs in with a password, opens the other's conversation from the list and writes with the
// composer, drops a picture, recalls a slip; a sign-in elsewhere ends one window's session.
// Every step is checked on what the windows show and leaves a screenshot.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/screens/chat_page.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_home.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_sessions.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QColor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

QWidget *visibleChild(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

QString spokenRows(const QList<SpokenChatRow> &rows)
{
    QStringList lines;
    for (const SpokenChatRow &row : rows)
        lines.append(row.key + QLatin1Char('=') + row.spoken);
    return lines.join(QLatin1Char('|'));
}

// "chatBubble-" and the id the keys of the row's parts end with.
QString idOfBubble(const QString &key)
{
    return key.mid(QStringLiteral("chatBubble-").size());
}

TEST_F(TwoUsersChat, ATextTypedByOneUserReachesTheOthersListAndChatAndTheReplyComesBack)
{
    const QString carolName = QStringLiteral("卡萝尔");
    // Bob wrote to Alice a while ago and Carol to Bob since: Carol's row is Bob's top one.
    const QString greeting = QStringLiteral("你好，我是鲍勃");
    const Pair pair = registerAliceAndBob(greeting);
    const SessionInfo carolAccount = registerNamed(QStringLiteral("carol@example.test"), carolName);
    befriend(pair.bob, carolAccount);
    time.advance(std::chrono::minutes(2));
    sendThroughApi(carolAccount, pair.bob.accid, QStringLiteral("周末有空吗"));
    time.advance(std::chrono::minutes(2));

    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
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
    // Unread yet: her bubble carries no read mark.
    const QString sentAloud = QStringLiteral("我：") + text;
    EXPECT_FALSE(keyOfRowSaying(*alice, sentAloud).isEmpty()) << spokenRows(chatRows(*alice)).toStdString();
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

    // Bob has read it: Alice's open chat marks her bubble "已读" under it.
    const QString readAloud = sentAloud + QStringLiteral("，已读");
    EXPECT_TRUE(waitFor([&] { return !keyOfRowSaying(*alice, readAloud).isEmpty(); }))
        << spokenRows(chatRows(*alice)).toStdString();
    const QString readBubble = keyOfRowSaying(*alice, readAloud);
    EXPECT_EQ(paintedText(*alice, QStringLiteral("chatRead-") + idOfBubble(readBubble)), QStringLiteral("已读"));
    shoot(*alice, QStringLiteral("07-alice-sees-read"));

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

TEST_F(TwoUsersChat, APictureDroppedOnOneWindowShowsInTheOthersChatAndARecalledSlipLeavesItsNotice)
{
    const QString greeting = QStringLiteral("海边的照片发我看看");
    registerAliceAndBob(greeting);
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));

    // A picture on Alice's disk, dragged over her open chat and let go.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString photo = disk.filePath(QStringLiteral("海边.png"));
    const QColor sea(30, 140, 200);
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(sea);
    ASSERT_TRUE(picture.save(photo, "PNG"));
    QWidget *host = visibleChild(*alice, QStringLiteral("dsk-drop-host"));
    ASSERT_TRUE(host) << "the stage takes dropped files";
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(photo)});
    const QPoint over = host->rect().center();
    QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &move);
    EXPECT_TRUE(visibleChild(*alice, QStringLiteral("dsk-drop-overlay"))) << "the drop target shows while dragging";
    shoot(*alice, QStringLiteral("11-alice-drags-photo"));
    QDropEvent drop(QPointF(over), Qt::CopyAction | Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &drop);

    // The picture waits in her composer until she presses send; nothing reached Bob's.
    ASSERT_TRUE(waitFor([&] { return visibleChild(*alice, QStringLiteral("dskDraftImage-海边.png")); }))
        << "the dropped picture shows in the composer's draft";
    EXPECT_FALSE(visibleChild(*alice, QStringLiteral("dsk-drop-overlay")));
    EXPECT_FALSE(visibleChild(*bob, QStringLiteral("dskDraftImage-海边.png")));
    shoot(*alice, QStringLiteral("12-alice-draft"));
    QTest::mouseClick(openChat(*alice)->findChild<QWidget *>(QStringLiteral("dskComposerSend")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !visibleChild(*alice, QStringLiteral("dskDraftImage-海边.png")); }))
        << "the draft empties on send";

    // Bob's open chat shows an image bubble with the picture painted in it.
    const QString imageAloud = QStringLiteral("对方：图片");
    ASSERT_TRUE(waitFor([&] { return !keyOfRowSaying(*bob, imageAloud).isEmpty(); }))
        << spokenRows(chatRows(*bob)).toStdString();
    const QString image = idOfBubble(keyOfRowSaying(*bob, imageAloud));
    std::optional<QRect> frame;
    QRgb painted = 0;
    const bool shows = waitFor([&] {
        QListView *list = openChat(*bob)->list();
        list->scrollToBottom();
        frame = partRect(*bob, QStringLiteral("chatImage-") + image);
        if (!frame || !list->viewport()->rect().contains(frame->center()))
            return false;
        painted = list->viewport()->grab().toImage().pixel(frame->center());
        return QColor(painted) == sea;
    });
    shoot(*bob, QStringLiteral("13-bob-sees-photo"));
    EXPECT_TRUE(shows) << "the bubble's middle is " << QColor(painted).name().toStdString();
    // Bob has the chat open, so her picture may already count as read.
    EXPECT_TRUE(waitFor([&] {
        return !keyOfRowSaying(*alice, QStringLiteral("我：图片")).isEmpty()
               || !keyOfRowSaying(*alice, QStringLiteral("我：图片，已读")).isEmpty();
    })) << spokenRows(chatRows(*alice)).toStdString();
    shoot(*alice, QStringLiteral("13-alice-sent-photo"));

    // Alice sends a slip, and recalls it from its bubble's menu.
    const QString slip = QStringLiteral("明天不去了");
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*alice, slip));
    ASSERT_TRUE(waitFor([&] { return chatBodies(*bob).endsWith(slip); }))
        << chatBodies(*bob).join(QLatin1Char('|')).toStdString();
    const QString slipKey = keyOfRowSaying(*alice, QStringLiteral("我：") + slip);
    ASSERT_FALSE(slipKey.isEmpty()) << spokenRows(chatRows(*alice)).toStdString();
    // Only a delivered message can be recalled: its sending mark has gone.
    ASSERT_TRUE(waitFor([&] { return !showsPart(*alice, QStringLiteral("chatStatusSending-") + idOfBubble(slipKey)); }));
    ChatPage *alicesChat = openChat(*alice);
    alicesChat->list()->scrollToBottom();
    const std::optional<QRect> bubble = partRect(*alice, slipKey);
    ASSERT_TRUE(bubble);
    QTest::mouseClick(alicesChat->list()->viewport(), Qt::RightButton, {}, bubble->center());
    QAbstractButton *recall = nullptr;
    const bool offered = waitFor([&] {
        QWidget *menu = visibleChild(*alice, QStringLiteral("chatActionMenu"));
        recall = menu ? menu->findChild<QAbstractButton *>(QStringLiteral("chatAction-recall")) : nullptr;
        return recall != nullptr;
    }, std::chrono::seconds(10));
    if (!offered)
        shoot(*alice, QStringLiteral("14-alice-no-menu"));
    ASSERT_TRUE(offered) << "a right click on her own fresh text offers 撤回";
    QTest::qWait(400); // the sheet's rise
    shoot(*alice, QStringLiteral("14-alice-menu"));
    QTest::mouseClick(recall, Qt::LeftButton);

    // Her chat keeps the place with her notice and hands the text back to the composer;
    // Bob's chat shows the peer's notice where the text was.
    EXPECT_TRUE(waitFor([&] { return !keyOfRowSaying(*alice, QStringLiteral("你撤回了一条消息")).isEmpty(); }))
        << spokenRows(chatRows(*alice)).toStdString();
    EXPECT_FALSE(chatBodies(*alice).contains(slip));
    EXPECT_EQ(openChat(*alice)->findChild<QPlainTextEdit *>(QStringLiteral("dskComposerField"))->toPlainText(), slip);
    EXPECT_TRUE(waitFor([&] { return !keyOfRowSaying(*bob, QStringLiteral("对方撤回了一条消息")).isEmpty(); }))
        << spokenRows(chatRows(*bob)).toStdString();
    EXPECT_FALSE(chatBodies(*bob).contains(slip));
    shoot(*alice, QStringLiteral("15-alice-recalled"));
    shoot(*bob, QStringLiteral("15-bob-sees-recall"));

    // Both lists say so at once, and still do after their next reload.
    const auto previewOf = [](const TwoUsersEngine &engine) {
        auto *rows = engine.root->findChild<QListView *>(QStringLiteral("dsk-rows"));
        return rows->model()->index(0, 0).data(DskConversationModel::PreviewRole).toString();
    };
    const QString recalled = QStringLiteral("已撤回");
    EXPECT_TRUE(waitFor([&] { return previewOf(*alice) == recalled && previewOf(*bob) == recalled; }))
        << previewOf(*alice).toStdString() << " / " << previewOf(*bob).toStdString();
    // The lists reload from the IM service's records, which know the message as recalled:
    // the reload that falls due keeps the line.
    time.advance(DskLiveHome::kReloadPeriod);
    EXPECT_FALSE(waitFor([&] { return previewOf(*alice) != recalled || previewOf(*bob) != recalled; },
                         std::chrono::seconds(3)))
        << previewOf(*alice).toStdString() << " / " << previewOf(*bob).toStdString();
    shoot(*alice, QStringLiteral("16-alice-list-after-recall"));
    shoot(*bob, QStringLiteral("16-bob-list-after-recall"));
}

// Alone in its process: the kick notice travels on a process-wide hub, which one program
// with one main window never shares.
TEST_F(TwoUsersChat, SigningInOnAnotherComputerPutsTheWindowOnTheKickPage)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("在吗"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    shoot(*alice, QStringLiteral("20-alice-home"));
    // The window's IM sign-in runs on after the home shows; on a loaded machine it may not have
    // reached the service yet, and there would be no client for the other computer to sign out.
    ASSERT_TRUE(waitFor([&] { return !server->im().sessions().clients(pair.alice.accid).isEmpty(); }));

    const std::unique_ptr<ImClient> elsewhere = signInOnAnotherComputer(QStringLiteral("alice@example.test"));
    QWidget *page = nullptr;
    const bool kicked = waitFor([&] { return (page = visibleChild(*alice, QStringLiteral("kickHoldPage"))) != nullptr; });
    shoot(*alice, QStringLiteral("21-alice-kicked"));
    ASSERT_TRUE(kicked) << "the window leaves the home for the kick page";
    EXPECT_FALSE(visibleChild(*alice, QStringLiteral("dsk-rows")));
    const auto textOf = [page](const char *key) {
        const auto *label = page->findChild<QLabel *>(QLatin1String(key));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(textOf("kickHoldTitle"), QStringLiteral("你已被踢下线"));
    EXPECT_EQ(textOf("accessHoldReason"), QStringLiteral("你已在其他设备登录，当前设备已被踢下线"));
    EXPECT_TRUE(visibleChild(*alice, QStringLiteral("dsk-caption-close")))
        << "the frameless window can still be closed from the kick page";
    runTask(elsewhere->sdk->loginService().logout());

    // Signing in again is the way on: the button leads back to the sign-in page.
    QWidget *again = page->findChild<QWidget *>(QStringLiteral("kickHoldLoginButton"));
    ASSERT_TRUE(again);
    QTest::mouseClick(again, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return visibleChild(*alice, QStringLiteral("dsk-login-tab-password")) != nullptr; }))
        << "the kick page leads back to signing in";
    shoot(*alice, QStringLiteral("22-alice-signs-in-again"));
}

} // namespace
} // namespace orvane::test
