/*
 * Renders the phone layout of a team page against a fake server and saves pictures of it. The
 * checks cover the title, the history hint, the announcement dialog, the empty state and a deleted
 * team. The page runs without polling, so what is shown comes from the first load and from the
 * test's own actions. Widgets are looked up by object name, which makes those names part of what
 * the tests depend on.
 */
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat/screens/chat_page_team_view.h"
#include "chat_page_fixture.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// Puts the picture next to the test executable, so the place does not depend on the working
// directory.
QString teamShotPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Answers the pins and the acknowledgement for team t1. History and profile are left to the tests
// that load a team.
class ChatTeamShotsTest : public ChatPageTest
{
protected:
    ChatTeamShotsTest()
    {
        server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("POST /api/v1/teams/t1/announcement-read"), FakeReply::ok());
    }

    ChatPageParams phoneParams() const
    {
        ChatPageParams p = params(teamRow());
        p.desktop = false;
        p.desktopComposer = false;
        // No later pass can change the page between a check and the picture taken of it.
        p.poll = false;
        return p;
    }
};

TEST_F(ChatTeamShotsTest, APhoneTeamPageShowsItsTitleTheHistoryHintAndTheAnnouncement)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"),
              FakeReply::ok(R"({"items":[{"id":20,"client_msg_id":"c20","body":"大家好",)"
                            R"("sent_at":"2024-03-07T08:00:20Z"}],"has_more":false,)"
                            R"("notice":"更早消息已过期，只能查看 2024-03-01 之后的记录，需要更早记录请升级"})"));
    // Two lines, to see that the line break survives the way through JSON into the label.
    const QString text = QStringLiteral("本周五下午三点在三楼会议室团建，请大家准时到场。\n带上水杯，不要迟到。");
    // A raw line break is not allowed inside a JSON string, so it is replaced by a backslash and
    // an n. The replacement works on a copy, as the original is compared with the label later.
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(QStringLiteral(R"({"team_id":"t1","name":"产品群","announcement":"%1"})")
                                .arg(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")))
                                .toUtf8()));
    ChatPage page(phoneParams(), ovixSnowTheme(), services());
    page.resize(420, 640);
    page.show();
    waitLoaded(page.state());
    // The dialog can appear after the messages have loaded, so it is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return page.announcementDialog() != nullptr; }));
    QCoreApplication::processEvents();

    const auto *title = page.findChild<QPushButton *>(QStringLiteral("chatTitleTeam"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("产品群"));
    EXPECT_EQ(title->accessibleName(), QStringLiteral("群名片"));
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("chatSettingsAction"))->isVisible());
    EXPECT_TRUE(page.state().showTeamWindowHint());
    // With rows in the list the hint belongs to the list's top row, so the separate label checked
    // next has to stay hidden.
    ASSERT_FALSE(page.state().rowItems().isEmpty());
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("chatTeamHistoryHint"))->isVisible())
        << "the list's top row shows the hint once";

    QWidget *dialog = page.announcementDialog();
    const auto *body = dialog->findChild<QLabel *>(QStringLiteral("teamAnnouncementText"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(), text);
    // Plain text keeps anything in an announcement that looks like markup from being rendered as
    // such.
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
    // The card may take up half the page: 640 / 2 + 1 = 321 pixels, the extra one leaving room for
    // rounding.
    EXPECT_LE(static_cast<ChatAnnouncementDialog *>(dialog)->card()->height(), page.height() / 2 + 1);
    EXPECT_TRUE(page.grab().toImage().save(teamShotPath(QStringLiteral("chat_page_team_announcement.png"))));

    auto *ack = dialog->findChild<QPushButton *>(QStringLiteral("teamAnnouncementAck"));
    ASSERT_NE(ack, nullptr);
    ack->click();
    // Waits for both effects of the click, the request and the closed dialog, so that the next
    // picture shows the bare header.
    ASSERT_TRUE(spinUntil([&] {
        return server.count(QStringLiteral("POST /api/v1/teams/t1/announcement-read")) == 1
               && page.announcementDialog() == nullptr;
    }));
    EXPECT_TRUE(page.grab().toImage().save(teamShotPath(QStringLiteral("chat_page_team_header.png"))));
}

// A team conversation with no message yet: the history hint stands once, above "还没有消息".
TEST_F(ChatTeamShotsTest, AnEmptyTeamPageShowsTheHintAboveItsEmptyState)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"),
              FakeReply::ok(R"({"items":[],"has_more":false,"notice":"仅显示最近 30 天的消息"})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1"), FakeReply::ok(R"({"team_id":"t1","name":"产品群"})"));
    ChatPage page(phoneParams(), ovixSnowTheme(), services());
    page.resize(420, 640);
    page.show();
    waitLoaded(page.state());
    QCoreApplication::processEvents();
    // The state wants the hint shown. With no rows, the empty view has to carry it instead of the
    // list.
    ASSERT_TRUE(page.state().showTeamWindowHint());
    const auto *empty = page.findChild<QWidget *>(QStringLiteral("chatEmpty"));
    ASSERT_NE(empty, nullptr);
    const auto *hint = empty->findChild<QLabel *>(QStringLiteral("chatEmptyHint"));
    const auto *text = empty->findChild<QLabel *>(QStringLiteral("chatEmptyText"));
    ASSERT_TRUE(hint && text);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("仅显示最近 30 天的消息"));
    EXPECT_EQ(text->text(), QStringLiteral("还没有消息"));
    // Geometry is relative to the parent widget, so this comparison needs both labels to sit in
    // the same parent.
    EXPECT_LT(hint->geometry().bottom(), text->geometry().top());
    EXPECT_FALSE(page.list()->isVisible());
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("chatTeamHistoryHint"))->isVisible())
        << "the hint shows once";
    EXPECT_TRUE(page.grab().toImage().save(teamShotPath(QStringLiteral("chat_page_team_empty.png"))));
}

TEST_F(ChatTeamShotsTest, ADeletedTeamHasNoSettingsAction)
{
    // The deleted status comes with the conversation row, so the page knows it without a profile
    // from the server; this test registers no answer for one.
    ConversationSummary row = teamRow();
    row.peer.status = QStringLiteral("deleted");
    ChatPageParams p = phoneParams();
    p.conversation = row;
    ChatPage page(p, ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("chatSettingsAction"))->isVisible());
    QSignalSpy cards(&page.state(), &ChatPageState::openTeamCard);
    // Calling the action directly shows that the state refuses it as well, not just that the
    // button is hidden.
    page.state().openChatSettings();
    EXPECT_EQ(cards.count(), 0);
    EXPECT_TRUE(page.grab().toImage().save(teamShotPath(QStringLiteral("chat_page_team_deleted.png"))));
}

} // namespace
} // namespace orvane::test
