/*
 * Drives a desktop chat page against scripted HTTP replies and checks what its composer area
 * sends, shows and draws. A test first registers the routes the page will ask for, then opens the
 * page through the fixture, which waits for the history to load and for polling to start. From
 * there it acts through the page state or the composer's widgets. Sends are read back as request
 * counts on the server, layout as the geometry of widgets found by object name. The routes have to
 * be in place before the page is built, because loading starts during the opening.
 */
#include "chat/composer/dsk_composer.h"
#include "chat/composer/win_composer_draft.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "media/av/pcm_source.h"
#include "chat_page_fixture.h"
#include "chat_pressvoice_support.h"
#include "core/base/json_in.h"
#include "run_task.h"
#include "shot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QTest>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QLabel>
#include <QPlainTextEdit>

namespace orvane::test {
namespace {

// Serves both to script the reply and to count the sends, so the two uses have to name the same
// route. The first test's count holds as long as personRow() opens conversation 7.
const QString kPost = QStringLiteral("POST /api/v1/conversations/7/messages");

// A pasted picture whose top rows are red and the rest blue: a thumbnail cut at the top
// shows no red.
WinComposerImage areaMarkedPicture()
{
    // A new QImage holds undefined pixels, so the fill comes first. Rows 0 to 11 then turn red, a
    // tenth of the height: about 5 or 6 rows once the picture is scaled to a 56 pixel thumbnail.
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor(0x4f, 0x8c, 0xff));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString name = QStringLiteral("marked.png");
    // The id is made from byte count, source path and name. Pictures from this helper have equal
    // bytes, so a caller that needs several must rename them and compute the id again.
    return WinComposerImage{winComposerImageId(bytes.size(), QString(), name), bytes, name, QString(), bytes.size()};
}

// The desktop shell's page: its composer area sends through the page's send road.
class ChatComposerAreaTest : public ChatPageTest
{
protected:
    // Builds a page with the desktop composer and returns it shown, loaded and polling, so that
    // tests can act at once. The caller owns the page.
    std::unique_ptr<ChatPage> openDesktop(const ConversationSummary &row)
    {
        ChatPageParams p = params(row);
        p.desktop = true;
        p.desktopComposer = true;
        ChatPageServices s = services();
        // Changed on this test's copy of the services before the page is built, so that sending
        // takes the page's send road.
        s.directSend = false;
        auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), s);
        page->resize(480, 640);
        // Shown before the waits because isVisible() on a child is true only when its window is
        // shown as well.
        page->show();
        waitLoaded(page->state());
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a page.
        EXPECT_TRUE(spinUntil([&] { return page->state().polling(); }));
        return page;
    }
};

TEST_F(ChatComposerAreaTest, TheComposerSendsItsTextThroughTheSendRoadAndEmptiesItself)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    // Echoes the client_msg_id of the request, so the reply names the very message that was sent.
    // A body that does not parse gives an empty id.
    server.on(kPost, std::function<FakeReply(const RecordedRequest &)>([](const RecordedRequest &request) {
        const std::optional<Json> body = parseJsonIn(request.body);
        const QString clientId = body ? jsonText(body->value("client_msg_id", Json())) : QString();
        return FakeReply::ok(QStringLiteral(R"({"id":31,"client_msg_id":"%1","sender_accid":"ov1","body":"你好",)"
                                            R"("sent_at":"2024-03-07T08:01:00Z","status":"sent"})")
                                 .arg(clientId)
                                 .toUtf8());
    }));
    auto page = openDesktop(personRow());
    ChatComposerArea *area = page->composerArea();
    ASSERT_NE(area, nullptr);
    DskChatComposer *composer = area->composer();
    // The state keeps the two spaces on either side; the message listed after the send is the bare
    // word.
    composer->setText(QStringLiteral("  你好  "));
    EXPECT_EQ(page->state().input(), QStringLiteral("  你好  ")) << "the page follows the composer's text";

    runTask(area->sendFromDesktop());
    // Waits for both conditions, as the server can count the request before the page has handled
    // the reply.
    EXPECT_TRUE(spinUntil([&] { return server.count(kPost) == 1 && !page->state().sending(); }));
    EXPECT_EQ(bodiesOf(page->state()), QStringList{QStringLiteral("你好")});
    EXPECT_TRUE(composer->text().isEmpty());
    EXPECT_FALSE(area->desktopSending());

    composer->setText(QStringLiteral("   "));
    runTask(area->sendFromDesktop());
    // The count still stands at 1 from the first send, so a second request would show up as 2.
    EXPECT_EQ(server.count(kPost), 1) << "blank text sends nothing";
    // Lets a pull in progress finish before the page is destroyed at the end of the test.
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

TEST_F(ChatComposerAreaTest, AClosedWriteGateShowsOnlyTheBanner)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    // The closed gate has to come out of this reply, in which ov1 is a plain member and somebody
    // else the owner.
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"boss","chat_banned_mode":3,)"
                            R"("members":[{"accid":"ov1","role":"member"},{"accid":"boss","role":"owner"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    auto page = openDesktop(teamRow());
    QCoreApplication::processEvents();
    // Asserted first: with an open gate the two visibility checks below would say nothing about
    // the banner.
    ASSERT_TRUE(page->state().outgoingBlocked());
    auto *banner = page->findChild<QLabel *>(QStringLiteral("chatComposerMuted"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(page->composerArea()->composer()->isVisible());
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

TEST_F(ChatComposerAreaTest, DraftImageThumbnailsShowWholeInTheirStrip)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "截图发我", 1)}, false)));
    auto page = openDesktop(personRow());
    struct Case
    {
        QSize page;
        int images; // in the draft by then
    };
    // Enough pictures for a narrow page make the strip scroll sideways.
    const Case cases[] = {{{480, 640}, 1}, {{480, 420}, 1}, {{300, 640}, 6}};
    // The page and its draft carry over from case to case, so the image count is a running total:
    // the cases add 1, 0 and 5 pictures.
    for (const Case &c : cases) {
        // Packs the size into one number for the failure message: 480 by 640 reads 4800640.
        SCOPED_TRACE(c.page.width() * 10000 + c.page.height());
        page->resize(c.page);
        QList<WinComposerImage> images;
        for (qsizetype i = page->state().draftImages().size(); i < c.images; ++i) {
            WinComposerImage image = areaMarkedPicture();
            image.name = QStringLiteral("marked-%1.png").arg(i);
            // The id follows the new name; without this all the pictures would share one id, as
            // their bytes are equal.
            image.id = winComposerImageId(image.bytes.size(), QString(), image.name);
            images.append(image);
        }
        page->state().addDraftImages(images);
        auto *strip = page->findChild<QAbstractScrollArea *>(QStringLiteral("dskComposerThumbs"));
        auto *field = page->findChild<QWidget *>(QStringLiteral("dskComposerField"));
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(field, nullptr);
        const QList<QWidget *> thumbs =
            strip->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^dskDraftImage-")));
        // Also guards front() below, which needs at least one thumbnail.
        ASSERT_EQ(thumbs.size(), c.images);
        const QWidget *first = thumbs.front();
        // A lambda, because the position has to be measured afresh while the layout still moves. A
        // negative y would mean a thumbnail cut at the top.
        const auto box = [&] { return QRect(first->mapTo(strip->viewport(), QPoint(0, 0)), first->size()); };
        // The strip, its scroll bar and the composer settle over a few passes of the event loop.
        spinUntil([&] {
            // The outcome of this wait is not used. If the layout does not settle in time, the
            // expectations below tell which condition failed.
            return strip->isVisible() && strip->viewport()->rect().contains(box()) &&
                   strip->geometry().bottom() < field->geometry().top();
        });
        // The full size, so a thumbnail squeezed to fit a low strip fails here even if it lies
        // inside the viewport.
        EXPECT_EQ(first->size(), QSize(56, 56));
        EXPECT_TRUE(strip->viewport()->rect().contains(box()))
            << box().y() << "+" << box().height() << " in " << strip->viewport()->height();
        // QRect::bottom() is the last row inside the rectangle, so widgets that touch still pass:
        // a strip at y 0 with height 76 ends at 75, and the field may start at 76.
        EXPECT_LT(strip->geometry().bottom(), field->geometry().top()); // the text field is below it
        EXPECT_EQ(strip->verticalScrollBar()->maximum(), 0);           // nothing to scroll up or down
    }
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

// The desktop chat with its composer and a pending quote, as shown (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye): the quote line sits above the composer, inside it.
TEST_F(ChatComposerAreaTest, Shots)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "今天下午三点开会，记得带上季度报告", 1),
                                                      chatItem(2, "c2", "好的，收到", 2)},
                                                     false)));
    auto page = openDesktop(personRow());
    // The front message is the one about the meeting, which is why the quote text is searched for
    // its first word below.
    page->state().quoteMessage(*page->state().messages().front());
    page->composerArea()->composer()->setText(QStringLiteral("我会准时到"));
    page->state().addDraftImages({areaMarkedPicture()});
    // Lets pending layout and paint events run before the page is drawn to a picture.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_desktop_composer.png")));
    const auto *quote = page->findChild<QLabel *>(QStringLiteral("chatQuoteBarText"));
    ASSERT_NE(quote, nullptr);
    EXPECT_TRUE(quote->isVisibleTo(page.get()));
    EXPECT_TRUE(quote->text().contains(QStringLiteral("今天"))) << quote->text().toStdString();
    const QWidget *composer = page->composerArea()->composer();
    EXPECT_TRUE(composer->isVisibleTo(page.get()));
    // The two widgets may have different parents, so both rectangles are mapped to page
    // coordinates before they are compared.
    const QRect quoteBox(quote->mapTo(page.get(), QPoint(0, 0)), quote->size());
    const QRect composerBox(composer->mapTo(page.get(), QPoint(0, 0)), composer->size());
    EXPECT_LE(quoteBox.bottom(), composerBox.top()) << "the quote line does not overlap the composer";
    EXPECT_TRUE(page->rect().contains(composerBox)) << "the composer is not clipped";
    // Narrow, with more pictures than fit: the strip scrolls sideways below whole thumbnails.
    page->resize(300, 640);
    QList<WinComposerImage> more;
    // Five more make six with the one already in the draft. Six thumbnails of 56 pixels need 336,
    // more than the 300 of the page.
    for (int i = 0; i < 5; ++i) {
        WinComposerImage image = areaMarkedPicture();
        image.name = QStringLiteral("more-%1.png").arg(i);
        image.id = winComposerImageId(image.bytes.size(), QString(), image.name);
        more.append(image);
    }
    page->state().addDraftImages(more);
    auto *strip = page->findChild<QAbstractScrollArea *>(QStringLiteral("dskComposerThumbs"));
    auto *field = page->findChild<QWidget *>(QStringLiteral("dskComposerField"));
    // The scroll bar takes height from the strip, so the shot waits until the bar is there and the
    // field has moved below it.
    spinUntil([&] {
        return strip->horizontalScrollBar()->isVisible() && strip->geometry().bottom() < field->geometry().top();
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_desktop_composer_strip.png")));
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

// The page's voice mode: the tool swaps the field for hold-to-talk; without a microphone a
// press says that none was found (not that a permission is missing) and records nothing.
TEST_F(ChatComposerAreaTest, TheVoiceToolOffersHoldToTalkAndWithoutAMicrophoneSaysSo)
{
    // Declared before the page and so destroyed after it: the missing microphone holds for the
    // page's whole life.
    const NoMicrophone noMicrophone;
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto page = openDesktop(personRow());
    ChatComposerArea *area = page->composerArea();
    ASSERT_NE(area, nullptr);
    auto *voice = area->findChild<QAbstractButton *>(QStringLiteral("dskComposerVoice"));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->toolTip(), QStringLiteral("语音"));
    voice->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(area->composer()->voiceMode());
    QWidget *hold = area->findChild<QWidget *>(QStringLiteral("chatHoldToTalk"));
    ASSERT_NE(hold, nullptr);
    ASSERT_TRUE(hold->isVisible());
    // Press and release are sent apart, because the prompt has to appear while the button is still
    // held.
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    QWidget *prompt = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The prompt is looked up from the window, not from the composer area, and is kept for the
        // label check after the release.
        prompt = page->window()->findChild<QWidget *>(QStringLiteral("micMissing"));
        return prompt != nullptr;
    }));
    QTest::mouseRelease(hold, Qt::LeftButton, {}, hold->rect().center());
    QStringList texts;
    for (const QLabel *label : prompt->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("没有找到麦克风"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("需要麦克风权限")));
    EXPECT_EQ(page->window()->findChild<QWidget *>(QStringLiteral("micDenied")), nullptr);
    // A press without a microphone must not end in a message either.
    EXPECT_EQ(server.count(kPost), 0);
}

} // namespace
} // namespace orvane::test
