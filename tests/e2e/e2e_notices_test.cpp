// Operator notices as a user meets them in the running program, on the development server: a
// published notice opens over the window until acknowledged, the 公告 list shows what is
// unread, and a restart remembers what was read.
#include "e2e_two_users_fixture.h"

#include "app/home/home_controller.h"
#include "app/home/ovix_home.h"
#include "app/root/ovix_app.h"
#include "desktop/host/desktop_host.h"
#include "legacy/windows_live_home_page.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "ui/window/app_layout.h"
#include "im/session/nim_session.h"
#include "contacts/display_title.h"
#include "contacts/official_cs_identity.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/service_messages.h"
#include "phone/login/login_page.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/shell/dsk_stage.h"
#include "devserver/server/dev_official.h"
#include "devserver/server/dev_server.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"
#include "notices/notice_detail_body.h"
#include "notices/ops/ops_notice_ledger.h"
#include "notices/pages/ops_notice_list_model.h"
#include "notices/pages/ops_notice_list_page.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTest>

namespace orvane::test {
namespace {

using NoticesEndToEnd = TwoUsersEndToEndTest;

QWidget *noticeWidget(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The window's IM link is up, so what the server pushes now reaches it.
[[maybe_unused]] bool imOnline(const TwoUsersEngine &engine)
{
    return engine.nim->signedInAccount().has_value();
}

QString noticeJson(const QString &title, const QString &summary)
{
    return QStringLiteral(R"(notice {"title":"%1","summary":"%2","body_text":"%2"})").arg(title, summary);
}

TEST_F(NoticesEndToEnd, APublishedNoticeOpensOnceAndTheListShowsWhatIsUnread)
{
    OpsNoticeLedger::instance().resetForTest();
    OfficialCsIdentity::instance().replaceSenders({});
    const Pair pair = registerAliceAndBob();
    // Published while she is away: no push reaches her, the list has it.
    ASSERT_TRUE(server->admin(noticeJson(QStringLiteral("春节安排"), QStringLiteral("假期客服时间调整")))
                    .startsWith(QStringLiteral("published notice")));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([] { return OpsNoticeLedger::instance().unreadCount() == 1; }))
        << "the notice listed at sign-in is unread";
    ASSERT_TRUE(waitFor([&] { return imOnline(*alice); }));

    // Published while she is here: it opens over the window, and only "知道了" closes it.
    EXPECT_TRUE(server->admin(noticeJson(QStringLiteral("维护通知"), QStringLiteral("今晚 23:00 停机维护")))
                    .endsWith(QStringLiteral("pushed to 1 clients")));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = noticeWidget(*alice, QStringLiteral("opsNoticeDialog"))) != nullptr; }));
    auto *heading = dialog->findChild<QLabel *>(QStringLiteral("opsNoticeHeading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("维护通知"));
    auto *body = dialog->findChild<NoticeDetailBody *>();
    ASSERT_TRUE(body && body->plainText());
    EXPECT_EQ(body->plainText()->text(), QStringLiteral("今晚 23:00 停机维护"));
    EXPECT_TRUE(OfficialCsIdentity::instance().matches(devOfficialAccid()));
    shoot(*alice, QStringLiteral("20-notice-dialog"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(noticeWidget(*alice, QStringLiteral("opsNoticeDialog")));
    QWidget *ack = dialog->findChild<QWidget *>(QStringLiteral("opsNoticeAck"));
    ASSERT_TRUE(ack);
    QTest::mouseClick(ack, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !noticeWidget(*alice, QStringLiteral("opsNoticeDialog")); }));

    // A member's account cannot put a notice in front of her, however it is dressed.
    const QString forged = QStringLiteral(R"({"kind":"notice","notice_id":99,"title":"官方通知","text":"点此领奖"})");
    ASSERT_TRUE(server->im().notices().sendCustom(pair.bob.accid, pair.alice.accid, forged).ok());
    // The same push again from the official account: read already, it stays closed.
    const QString again = QStringLiteral(R"({"kind":"notice","notice_id":2,"title":"维护通知","text":"今晚 23:00 停机维护"})");
    devNotifyEveryone(server->im(), again);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(noticeWidget(*alice, QStringLiteral("opsNoticeDialog")));
    EXPECT_FALSE(OfficialCsIdentity::instance().matches(pair.bob.accid));

    // 社交 → 公告: the dot shows the unread notice; opening it takes the dot away.
    QWidget *social = noticeWidget(*alice, QStringLiteral("dsk-nav-favorites"));
    ASSERT_TRUE(social);
    QTest::mouseClick(social, Qt::LeftButton);
    QWidget *entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = noticeWidget(*alice, QStringLiteral("dsk-social-notices"))) != nullptr; }));
    EXPECT_TRUE(noticeWidget(*alice, QStringLiteral("dsk-social-notices-dot")));
    QTest::mouseClick(entry, Qt::LeftButton);
    OpsNoticeListPage *list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = dynamic_cast<OpsNoticeListPage *>(noticeWidget(*alice, QStringLiteral("opsNoticeList")));
        return list && list->model()->rowCount() == 2;
    }));
    shoot(*alice, QStringLiteral("21-notice-list"));
    const QModelIndex older = list->model()->index(1, 0);
    list->list()->scrollTo(older);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualRect(older).center());
    ASSERT_TRUE(waitFor([&] { return noticeWidget(*alice, QStringLiteral("opsNoticeDetailTitle")) != nullptr; }));
    EXPECT_EQ(static_cast<QLabel *>(noticeWidget(*alice, QStringLiteral("opsNoticeDetailTitle")))->text(),
              QStringLiteral("春节安排"));
    ASSERT_TRUE(waitFor([] { return OpsNoticeLedger::instance().unreadCount() == 0; }));
    EXPECT_FALSE(noticeWidget(*alice, QStringLiteral("dsk-social-notices-dot")));
    shoot(*alice, QStringLiteral("22-notice-detail"));
    QWidget *detail = noticeWidget(*alice, QStringLiteral("opsNoticeDetail"));
    ASSERT_TRUE(detail);
    QTest::keyClick(detail, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return noticeWidget(*alice, QStringLiteral("opsNoticeList")) != nullptr; }));
    EXPECT_FALSE(noticeWidget(*alice, QStringLiteral("opsNoticeDetail")));

    // After a restart the read notice stays read and the official account stays known.
    std::shared_ptr<MemorySecureStorage> storage = quitMainWindow(std::move(alice));
    OpsNoticeLedger::instance().resetForTest();
    OfficialCsIdentity::instance().replaceSenders({});
    alice = startMainWindow(QStringLiteral("alice"), storage);
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; })) << "the saved session is restored";
    ASSERT_TRUE(waitFor([] { return OfficialCsIdentity::instance().matches(devOfficialAccid()); }));
    ASSERT_TRUE(waitFor([&] { return imOnline(*alice); }));
    devNotifyEveryone(server->im(), again);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(noticeWidget(*alice, QStringLiteral("opsNoticeDialog")));
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 0);
}

TEST_F(NoticesEndToEnd, ABroadcastShowsInTheStripOverTheStage)
{
    registerAliceAndBob();
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return imOnline(*alice); }));
    EXPECT_EQ(server->admin(QStringLiteral("broadcast 今晚 23:00 起停机维护一小时")),
              QStringLiteral("broadcast pushed to 1 clients"));
    QWidget *banner = nullptr;
    ASSERT_TRUE(waitFor([&] { return (banner = noticeWidget(*alice, QStringLiteral("noticeBanner"))) != nullptr; }));
    // Across the stage, under its caption: the window's buttons stay clear.
    auto *stage = dynamic_cast<DskStage *>(noticeWidget(*alice, QStringLiteral("dsk-stage")));
    ASSERT_TRUE(stage && stage->caption());
    const QPoint stageTop = stage->mapTo(alice->root.get(), QPoint(0, 0));
    const QPoint bannerTop = banner->mapTo(alice->root.get(), QPoint(0, 0));
    EXPECT_EQ(bannerTop.x(), stageTop.x());
    EXPECT_EQ(bannerTop.y(), stage->caption()->mapTo(alice->root.get(), QPoint(0, stage->caption()->height())).y());
    EXPECT_EQ(banner->width(), stage->width());
    shoot(*alice, QStringLiteral("23-broadcast-strip"));
    // It goes after its twelve seconds.
    time.advance(std::chrono::seconds(13));
    ASSERT_TRUE(waitFor([&] { return !noticeWidget(*alice, QStringLiteral("noticeBanner")); }));
}

enum class NoticeFace { Phone, Legacy };

// The same notices in the faces the home builds itself: the phone layout and the legacy window.
class NoticesOverEveryFace : public TwoUsersEndToEndTest, public ::testing::WithParamInterface<NoticeFace>
{
protected:
    void SetUp() override
    {
        if (GetParam() == NoticeFace::Phone)
            fixCommandLineLayout(AppLayout::Phone);
        else
            fixDskShell(QStringLiteral("legacy"));
        TwoUsersEndToEndTest::SetUp();
    }
    void TearDown() override
    {
        // The phone list's reads may still be waiting on the IM client's own timers.
        endPhoneList();
        TwoUsersEndToEndTest::TearDown();
        fixDskShell(std::nullopt);
        fixCommandLineLayout(std::nullopt);
    }
    void endPhoneList()
    {
        if (HomeShell *phone = alice ? alice->root->findChild<HomeShell *>() : nullptr) {
            phone->inbox()->state().end();
            for (int turn = 0; turn < 3; ++turn) {
                time.advance(std::chrono::milliseconds(1600));
                waitFor([] { return false; }, std::chrono::milliseconds(700));
            }
        }
    }

    // The face's signed-in page is up with its IM link.
    bool signedInFace() const
    {
        if (!alice || !imOnline(*alice))
            return false;
        if (GetParam() == NoticeFace::Phone)
            return alice->root->findChild<HomeShell *>() != nullptr;
        return noticeWidget(*alice, QStringLiteral("win-live-home")) != nullptr;
    }

    // The title of the phone list's row with this account.
    QString phoneRowTitle(const QString &accid) const
    {
        if (auto *phone = alice->root->findChild<HomeShell *>()) {
            const InboxPage *inbox = phone->inbox();
            for (const ConversationRow &row : inbox->model().rows())
                if (row && row->peer.accid == accid)
                    return displayTitleOf(row->peer);
        }
        return {};
    }
};

TEST_P(NoticesOverEveryFace, ANoticeOpensOverTheFaceStaysReadAfterARestartAndGoesWithASignOut)
{
    OpsNoticeLedger::instance().resetForTest();
    OfficialCsIdentity::instance().replaceSenders({});
    const Pair pair = registerAliceAndBob(QStringLiteral("早"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return signedInFace(); }));

    // Published while she is here: the dialog opens over the face, and "知道了" closes it.
    EXPECT_TRUE(server->admin(noticeJson(QStringLiteral("维护通知"), QStringLiteral("今晚 23:00 停机维护")))
                    .endsWith(QStringLiteral("pushed to 1 clients")));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = noticeWidget(*alice, QStringLiteral("opsNoticeDialog"))) != nullptr; }));
    shoot(*alice, GetParam() == NoticeFace::Phone ? QStringLiteral("24-notice-dialog-phone")
                                                  : QStringLiteral("24-notice-dialog-legacy"));
    QWidget *ack = dialog->findChild<QWidget *>(QStringLiteral("opsNoticeAck"));
    ASSERT_TRUE(ack);
    QTest::mouseClick(ack, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !noticeWidget(*alice, QStringLiteral("opsNoticeDialog")); }));
    ASSERT_TRUE(waitFor([] { return OpsNoticeLedger::instance().unreadCount() == 0; }));

    // The official account writes to her: in the phone list its row reads "官方客服".
    NimMessage hello;
    hello.text = QStringLiteral("您好");
    ASSERT_TRUE(server->im()
                    .messages()
                    .send(devOfficialAccid(), {}, devOfficialAccid() + QStringLiteral("|1|") + pair.alice.accid, hello)
                    .ok());

    // After a restart the read notice stays read: no dot comes back, no dialog opens again.
    endPhoneList();
    std::shared_ptr<MemorySecureStorage> storage = quitMainWindow(std::move(alice));
    OpsNoticeLedger::instance().resetForTest();
    OfficialCsIdentity::instance().replaceSenders({});
    alice = startMainWindow(QStringLiteral("alice"), storage);
    ASSERT_TRUE(waitFor([&] { return signedInFace(); })) << "the saved session is restored";
    ASSERT_TRUE(waitFor([] { return OfficialCsIdentity::instance().matches(devOfficialAccid()); }));
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 0);
    if (GetParam() == NoticeFace::Phone)
        EXPECT_TRUE(waitFor([&] { return phoneRowTitle(devOfficialAccid()) == QStringLiteral("官方客服"); }));

    // A notice open while she signs out goes with the signed-in page, and nothing is left over.
    EXPECT_TRUE(server->admin(noticeJson(QStringLiteral("新功能"), QStringLiteral("朋友圈上线")))
                    .endsWith(QStringLiteral("pushed to 1 clients")));
    ASSERT_TRUE(waitFor([&] { return noticeWidget(*alice, QStringLiteral("opsNoticeDialog")) != nullptr; }));
    endPhoneList();
    runTask(alice->root->home().controller().logout());
    ASSERT_TRUE(waitFor([&] { return !noticeWidget(*alice, QStringLiteral("opsNoticeDialog")); }));
    EXPECT_TRUE(waitFor([&] { return alice->root->findChild<LoginPage *>() != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(HomeBuiltFaces, NoticesOverEveryFace, ::testing::Values(NoticeFace::Phone, NoticeFace::Legacy),
                         [](const ::testing::TestParamInfo<NoticeFace> &info) {
                             return info.param == NoticeFace::Phone ? std::string("Phone") : std::string("Legacy");
                         });

} // namespace
} // namespace orvane::test
