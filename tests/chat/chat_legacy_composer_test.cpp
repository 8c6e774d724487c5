/*
 * Tests the legacy desktop composer, first its keycap widgets alone and then the composer inside a
 * whole ChatPage that talks to a fake server. The page tests register their routes, open the page
 * and drive it with simulated keys and clicks. They judge the outcome by the composer's text, the
 * page state and the number of posts the server has recorded. Replies arrive through the event
 * loop, so a check that depends on one waits for it with spinUntil.
 */
#include "chat/composer/win_chat_composer.h"
#include "chat/composer/win_send_keys.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "chat/widgets/chat_at_list.h"
#include "chat_page_fixture.h"
#include "core/base/json_in.h"
#include "run_task.h"
#include "shot.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace orvane::test {
namespace {

// Used both to register the handler and to count its requests, so the two cannot drift apart.
const QString kLegacyComposerPost = QStringLiteral("POST /api/v1/conversations/7/messages");

TEST(WinComposerSendKeys, ATappableKeycapSendsOnlyWhileEnabled)
{
    struct Case
    {
        bool sendsOnEnter;
        bool enabled;
        const char *tapped;      // the keycap that sends
        const char *absent;      // the one the other chord shows
        bool legend;             // "+" between Shift and Enter
    };
    const Case cases[] = {
        {false, true, "winComposerShiftSend", "winComposerEnterSend", true},
        {false, false, "winComposerShiftSend", "winComposerEnterSend", true},
        {true, true, "winComposerEnterSend", "winComposerShiftSend", false},
        {true, false, "winComposerEnterSend", "winComposerShiftSend", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sendsOnEnter " << c.sendsOnEnter << " enabled " << c.enabled);
        int sends = 0;
        // No parent is passed, so the test owns the returned widget. The callback holds sends by
        // reference, which is why the counter is declared before the widget.
        std::unique_ptr<QWidget> keys(
            winComposerSendKeys(c.enabled, [&sends] { ++sends; }, AppColors::paletteOf(), c.sendsOnEnter));
        keys->show();
        auto *cap = keys->findChild<QAbstractButton *>(QString::fromLatin1(c.tapped));
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->toolTip(), QStringLiteral("发送"));
        EXPECT_EQ(keys->findChild<QWidget *>(QString::fromLatin1(c.absent)), nullptr);
        QTest::mouseClick(cap, Qt::LeftButton);
        // A disabled cap is still built and keeps its tooltip, but a click on it must leave the
        // count at 0.
        EXPECT_EQ(sends, c.enabled ? 1 : 0);
        auto *plus = keys->findChild<QLabel *>(QStringLiteral("winComposerLegendPlus"));
        EXPECT_EQ(plus != nullptr, c.legend);
        if (plus)
            EXPECT_EQ(plus->toolTip(), QStringLiteral("快捷键说明：Shift + Enter 发送"));
        // The Shift chord shows a plain Enter cap too; only the tappable one sends.
        const QList<WinKeycapIcon *> caps = keys->findChildren<WinKeycapIcon *>();
        EXPECT_EQ(caps.size(), c.sendsOnEnter ? 1 : 2);
    }
}

TEST(WinComposerSendKeys, KeycapSizesAndGlyphsFollowTheirKind)
{
    EXPECT_EQ(WinKeycapIcon::sizeFor(WinKeycapGlyph::enter), QSize(28, 22));
    EXPECT_EQ(WinKeycapIcon::sizeFor(WinKeycapGlyph::shift), QSize(34, 22));
    const QRectF box(0, 0, 28, 22); // centre (14, 11)
    // The strokes come in a fixed order: stem, base, then the two halves of the arrowhead. From
    // the centre (14, 11) the stem stands at x = 14 + 5 = 19 and starts at y = 11 - 4 = 7.
    const QList<QLineF> enter = winKeycapStrokes(WinKeycapGlyph::enter, box);
    ASSERT_EQ(enter.size(), 4);
    EXPECT_EQ(enter[0], QLineF(19, 7, 19, 14)) << "down 7 from 5 right and 4 above the centre";
    EXPECT_EQ(enter[1], QLineF(19, 14, 9, 14)) << "then left 10";
    // Both halves end 4 to the right of the base's left end (9, 14), one 3 above it and one 3
    // below: y = 11 and y = 17.
    EXPECT_EQ(enter[2].p2(), QPointF(13, 11));
    EXPECT_EQ(enter[3].p2(), QPointF(13, 17));
    // The centre of this wider box is (17, 11), so the two head strokes end 4 to either side of it
    // and 1 above: (13, 10) and (21, 10).
    const QList<QLineF> shift = winKeycapStrokes(WinKeycapGlyph::shift, QRectF(0, 0, 34, 22));
    ASSERT_EQ(shift.size(), 3);
    EXPECT_EQ(shift[0].length(), 10);
    EXPECT_EQ(shift[1].p2(), QPointF(13, 10));
    EXPECT_EQ(shift[2].p2(), QPointF(21, 10));
}

// The legacy shell's page: desktop, without the current composer.
class LegacyComposerPageTest : public ChatPageTest
{
protected:
    // Returns only once the page has loaded, so a caller can use the composer at once. The routes
    // the page loads from must therefore be on the server before this call.
    std::unique_ptr<ChatPage> openLegacy(const ConversationSummary &row)
    {
        ChatPageParams p = params(row);
        p.desktop = true;
        p.desktopComposer = false;
        ChatPageServices s = services();
        s.directSend = false;
        auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), s);
        page->resize(640, 620);
        page->show();
        waitLoaded(page->state());
        return page;
    }

    // Looks a descendant up by object name. A widget of another type than T gives null just as a
    // missing one does, so callers check the result before using it where the widget must exist.
    template <typename T = QWidget> static T *keyed(QWidget *root, const QString &key)
    {
        return root->findChild<T *>(key);
    }
};

TEST_F(LegacyComposerPageTest, TheFirstComposerSendsFromItsKeycapAndButtonAndKeepsBlankText)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    server.on(kLegacyComposerPost, std::function<FakeReply(const RecordedRequest &)>([](const RecordedRequest &request) {
        const std::optional<Json> body = parseJsonIn(request.body);
        const QString clientId = body ? jsonText(body->value("client_msg_id", Json())) : QString();
        const QString text = body ? jsonText(body->value("body", Json())) : QString();
        // The reply repeats the client's id and text, and the ids 31 and 32 keep the two sends
        // apart. This form of arg fills all places in one pass, so a % in the text is not taken
        // for a place.
        return FakeReply::ok(QStringLiteral(R"({"id":%3,"client_msg_id":"%1","sender_accid":"ov1","body":"%2",)"
                                            R"("sent_at":"2024-03-07T08:01:00Z","status":"sent"})")
                                 .arg(clientId, text, text == QStringLiteral("一") ? QStringLiteral("31") : QStringLiteral("32"))
                                 .toUtf8());
    }));
    auto page = openLegacy(personRow());
    ChatComposerArea *area = page->composerArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->composer(), nullptr) << "not the current desktop composer";
    WinChatComposer *composer = area->legacyComposer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(keyed(page.get(), QStringLiteral("dskComposerFile")), nullptr) << "no file tool";
    EXPECT_NE(keyed(page.get(), QStringLiteral("winComposerImage")), nullptr);
    auto *hint = keyed(page.get(), QStringLiteral("winComposerHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->accessibleName(), QStringLiteral("Shift + Enter 发送"));
    auto *send = keyed<QAbstractButton>(page.get(), QStringLiteral("chatComposerSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->size(), QSize(40, 40));

    composer->setText(QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled()) << "blank text cannot be sent";
    // The keycap is a second way to send, so it has to refuse blank text on its own and not just
    // through the disabled button.
    QTest::mouseClick(keyed<QAbstractButton>(page.get(), QStringLiteral("winComposerShiftSend")), Qt::LeftButton);
    // Gives a post wrongly started by the click the chance to go out before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kLegacyComposerPost), 0);
    EXPECT_EQ(composer->text(), QStringLiteral("   ")) << "a refused send keeps the composer";

    composer->setText(QStringLiteral("一"));
    EXPECT_EQ(page->state().input(), QStringLiteral("一")) << "the page follows the composer's text";
    ASSERT_TRUE(send->isEnabled());
    // The keycaps are rebuilt as the send state changes: find the current one.
    QTest::mouseClick(keyed<QAbstractButton>(page.get(), QStringLiteral("winComposerShiftSend")), Qt::LeftButton);
    // The server counts a request before the page has handled the reply, so the wait also covers
    // both sending flags. Without them the check for an emptied composer could come too early.
    EXPECT_TRUE(spinUntil([&] { return server.count(kLegacyComposerPost) == 1 && !page->state().sending() && !area->desktopSending(); }));
    EXPECT_TRUE(composer->text().isEmpty());

    composer->setText(QStringLiteral("二"));
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(spinUntil([&] { return server.count(kLegacyComposerPost) == 2 && !page->state().sending() && !area->desktopSending(); }));
    // Each text is there once and in order: a row shown while sending and the server's reply to it
    // make one message, not two.
    EXPECT_EQ(bodiesOf(page->state()), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));

    composer->setText(QStringLiteral("三"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_EQ(composer->text(), QStringLiteral("三\n")) << "Enter breaks the line";
    EXPECT_EQ(server.count(kLegacyComposerPost), 2);
    // Lets a pull that is still running end before the page and the server are destroyed.
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

TEST_F(LegacyComposerPageTest, ATeamPageShowsItsOwnMentionListAboveTheFirstComposer)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    // Three members, of whom ov1 is the own account, so a bare @ lists 3 - 1 = 2.
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"boss","members":[)"
                            R"({"accid":"ov1","role":"member","nickname":"我"},)"
                            R"({"accid":"boss","role":"owner","nickname":"Alice"},)"
                            R"({"accid":"u3","role":"member","nickname":"Bob"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    auto page = openLegacy(teamRow());
    // The members come with the team reply, so the @ may be typed only after it has arrived.
    ASSERT_TRUE(spinUntil([&] { return page->state().team().has_value(); }));
    WinChatComposer *composer = page->composerArea()->legacyComposer();
    ASSERT_NE(composer, nullptr);
    ChatAtList *list = page->composerArea()->atList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());

    composer->field()->setFocus();
    // Nothing follows the @ yet, so the query is empty and filters nobody out.
    QTest::keyClicks(composer->field(), QStringLiteral("hi @"));
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->rowCount(), 2) << "every other member, the own account left out";
    EXPECT_EQ(keyed(list, QStringLiteral("chatAtMember-ov1")), nullptr);

    QTest::keyClick(composer->field(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible()) << "Escape closes the list while the query stays";
    EXPECT_EQ(composer->text(), QStringLiteral("hi @"));
    // The text is now "hi @al". The query matches Alice whatever the case of the letters and does
    // not match Bob, which leaves one row.
    QTest::keyClicks(composer->field(), QStringLiteral("al"));
    ASSERT_TRUE(list->isVisible()) << "another query opens it again";
    EXPECT_EQ(list->rowCount(), 1);

    QTest::mouseClick(keyed<QPushButton>(list, QStringLiteral("chatAtMember-boss")), Qt::LeftButton);
    // The choice replaces the whole "@al", not just the letters after the @, and adds a space: "hi
    // " and "@Alice " make 10 characters, with the caret behind the last.
    EXPECT_TRUE(spinUntil([&] { return composer->text() == QStringLiteral("hi @Alice "); }));
    EXPECT_EQ(composer->caret(), int(composer->text().size()));
    EXPECT_FALSE(list->isVisible());
    // Runs only when snapshots are asked for. The extra @ opens the list again for the picture and
    // changes the text, so this has to stay behind the checks on both.
    if (qEnvironmentVariableIsSet("ORVANE_SNAPSHOT_DIR")) {
        QTest::keyClicks(composer->field(), QStringLiteral("@"));
        EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("legacy_composer_mentions.png")));
    }
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

} // namespace
} // namespace orvane::test
