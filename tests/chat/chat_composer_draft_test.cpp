/*
 * Tests the desktop composer's draft, from adding images and files to sending them after the text,
 * against a fake server and the real page state or page widget. Most tests replace the attachment
 * ports with logging ones whose sends wait at gates, so the order and the overlap of sends can be
 * checked while they are in flight. The fixture fields that shape the services must be set before
 * a page is opened, because opening copies them. Tests end by releasing the gates and waiting for
 * the page to go quiet, so that no send outlives what it uses.
 */
#include "chat/composer/dsk_composer.h"
#include "chat/composer/win_emoji_popover.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_draft_fetch.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"

#include "chat/chat_run_services.h"
#include "chat/composer/chat_draft_store.h"
#include "media/files/chat_file_cache.h"
#include "core/async/one_shot.h"
#include "core/base/json_in.h"
#include "run_task.h"
#include "sensitive/aho_corasick.h"
#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_runtime.h"
#include "shot.h"
#include "shot_font.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::test {
// Named: a coroutine frame holds these.
namespace draft_test_detail {

// Stands in for the media road: each send records when it started (and how many texts the
// server had by then) and waits until the test lets it end.
struct DraftSendLog
{
    // The first three lists and gates grow together, one entry for each send, so an index names
    // the same send in them. Entries stay after a send ends, which lets a test check the whole
    // history.
    QStringList started;
    QList<int> textsAtStart;
    QList<qsizetype> bytesSeen;
    QList<OneShot> gates;
    int running = 0;
    int maxRunning = 0;
    bool hold = true;

    // Opens the oldest gate that is still shut, so sends end in the order they began. With nothing
    // waiting it does nothing.
    void releaseNext()
    {
        for (OneShot &gate : gates)
            if (!gate.settled()) {
                gate.settle();
                return;
            }
    }
    // hold is cleared first because ending a send can let a queued one start, and that one must
    // find its gate open instead of waiting for a release that will not come.
    void releaseAll()
    {
        hold = false;
        for (OneShot &gate : gates)
            gate.settle();
    }
};

// The log and label are taken by value, so the suspended coroutine keeps them alive even after the
// fixture has moved on to another log.
QCoro::Task<void> draftLoggedSend(std::shared_ptr<DraftSendLog> log, QString label, int texts, qsizetype bytes)
{
    log->started.append(label);
    log->textsAtStart.append(texts);
    log->bytesSeen.append(bytes);
    // running is raised before the comparison, so the peak includes this send: with two in flight
    // and a peak of 2, a third start makes both 3.
    log->maxRunning = std::max(log->maxRunning, ++log->running);
    OneShot gate;
    if (!log->hold)
        gate.settle();
    // The list and this coroutine hold copies of one gate; settling the copy in the list is what
    // wakes the wait below. It is appended before the wait, otherwise a test would have nothing to
    // release.
    log->gates.append(gate);
    co_await gate;
    --log->running;
}

// A sticker download that answers at once, with these bytes or, when empty, a failure.
QCoro::Task<QByteArray> draftStickerBytes(QByteArray bytes)
{
    if (bytes.isEmpty())
        throw StateError(QStringLiteral("表情下载失败"));
    co_return bytes;
}

} // namespace draft_test_detail

namespace {

using draft_test_detail::DraftSendLog;
using draft_test_detail::draftLoggedSend;
using draft_test_detail::draftStickerBytes;


const QString kDraftPost = QStringLiteral("POST /api/v1/conversations/7/messages");
const QString kDraftTeamRoute = QStringLiteral("GET /api/v1/teams/t1");

QByteArray draftPng(QColor colour, int side = 24)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Two pictures of one colour have the same bytes and size, so the number in the name is what tells
// their ids apart: draftPasted(1) and draftPasted(2) differ only there. The source path is empty,
// as for an image that came from no file.
WinComposerImage draftPasted(int n, QColor colour = Qt::darkCyan)
{
    const QByteArray bytes = draftPng(colour);
    const QString name = QStringLiteral("paste-%1.png").arg(n);
    return WinComposerImage{winComposerImageId(bytes.size(), QString(), name), bytes, name, QString(), bytes.size()};
}

// Answers as if the text had been stored: the client id and text of the request come back under
// the given id. A body that does not parse gives empty strings for both, so the test fails on its
// own checks and not inside the fake.
FakeReply draftTextStored(const RecordedRequest &request, qint64 id)
{
    const std::optional<Json> body = parseJsonIn(request.body);
    Json reply = Json::object();
    reply["id"] = id;
    reply["client_msg_id"] = utf8(body ? jsonText(body->value("client_msg_id", Json())) : QString());
    reply["sender_accid"] = "ov1";
    reply["body"] = utf8(body ? jsonText(body->value("text", Json())) : QString());
    reply["sent_at"] = "2024-03-07T08:01:00Z";
    reply["status"] = "sent";
    return FakeReply::ok(QByteArray::fromStdString(reply.dump()));
}

class ChatDraftTest : public ChatPageTest
{
protected:
    // Default replies: an empty history, and a successful post that takes the next id for each
    // request, starting at 41. A test that registers the same route again puts its own reply in
    // place, as the tests with a 500 answer do.
    ChatDraftTest()
    {
        server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
        server.on(kDraftPost, [this](const RecordedRequest &r) { return draftTextStored(r, nextId++); });
    }
    // A test that stops early at a failed ASSERT may leave sends waiting at their gates. Opening
    // them here lets those coroutines finish.
    ~ChatDraftTest() override
    {
        if (log)
            log->releaseAll();
    }

    // run and lexicon are read at the time of the call, so set them before opening a page; a later
    // change does not reach it. The lexicon getter holds its own shared pointer and does not
    // depend on the fixture's field.
    ChatPageServices draftServices()
    {
        ChatPageServices s = services();
        s.directSend = false;
        s.run = run;
        std::shared_ptr<const SensitiveLexicon> words = lexicon;
        s.sensitiveLexicon = [words] { return words; };
        return s;
    }
    // The seam: draft sends are only logged.
    ChatDraftPorts loggingPorts()
    {
        // A fresh log replaces the old one at each call, so a second page opened in the same test
        // starts with empty records. The ports keep their own share of the log they were made
        // with.
        log = std::make_shared<DraftSendLog>();
        ChatDraftPorts ports;
        std::shared_ptr<DraftSendLog> shared = log;
        FakeServer *fake = &server;
        ports.sendImage = [shared, fake](QByteArray bytes, QString name) {
            // The post count is taken here, when the port is called, so it tells how many texts
            // had reached the server before this attachment began.
            return draftLoggedSend(shared, QStringLiteral("image:") + name, fake->count(kDraftPost), bytes.size());
        };
        ports.sendFile = [shared, fake](PickedLocalFile file) {
            return draftLoggedSend(shared, QStringLiteral("file:") + file.name, fake->count(kDraftPost), file.size);
        };
        return ports;
    }
    // The ports and the spy go in before initState, so messages shown during loading are recorded
    // too. Returns once the history is loaded and polling has begun, which keeps start-up traffic
    // out of the test's own steps.
    std::unique_ptr<ChatPageState> openDraft(const ConversationSummary &row)
    {
        auto state = std::make_unique<ChatPageState>(params(row), draftServices());
        state->setDraftPorts(loggingPorts());
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        state->initState();
        waitLoaded(*state);
        EXPECT_TRUE(spinUntil([&] { return state->polling(); }));
        return state;
    }
    // The full widget version of openDraft, for tests that need the composer itself. With logging
    // false the page keeps its own ports, log stays null, and attachments take the real media
    // road.
    std::unique_ptr<ChatPage> openDesktopPage(bool logging = true)
    {
        auto page = std::make_unique<ChatPage>(params(personRow()), ovixSnowTheme(), draftServices());
        if (logging)
            page->state().setDraftPorts(loggingPorts());
        snacks = std::make_unique<QSignalSpy>(&page->state(), &ChatPageState::snack);
        page->resize(560, 640);
        page->show();
        waitLoaded(page->state());
        EXPECT_TRUE(spinUntil([&] { return page->state().polling(); }));
        return page;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Reads the first argument of each recorded signal without removing it, so the texts add up
    // over a test and checks on size count from its start.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }
    // The closing step of the tests here. The gates open first, since the running count cannot
    // reach zero while a send is held; then it waits for sends and pulls to end. It is for the end
    // of a test: with hold cleared, later sends no longer wait.
    void settle(ChatPageState &state)
    {
        if (log)
            log->releaseAll();
        EXPECT_TRUE(spinUntil([&] { return state.draftSendsRunning() == 0 && !state.pulling(); }));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    // What the pages of the run share; none: each page its own.
    std::shared_ptr<ChatRunServices> run;
    std::shared_ptr<const SensitiveLexicon> lexicon;
    std::shared_ptr<DraftSendLog> log;
    std::unique_ptr<QSignalSpy> snacks;
    qint64 nextId = 41;
};

TEST_F(ChatDraftTest, TextGoesFirstThenImagesBeforeFilesAtMostThreeAtATime)
{
    auto state = openDraft(personRow());
    state->addDraftImages({draftPasted(1), draftPasted(2), draftPasted(3)});
    const QString report = writeFile(QStringLiteral("report.pdf"), QByteArray(2048, 'p'));
    const QString notes = writeFile(QStringLiteral("notes.txt"), QByteArray("meeting notes"));
    runTask(state->acceptDrop({report, notes}));
    ASSERT_EQ(state->draftImages().size(), 3);
    ASSERT_EQ(state->draftFiles().size(), 2);

    // The blanks around the text are there to show trimming: the posted body is the bare text.
    state->setInput(QStringLiteral("  见附件  "));
    runTask(state->sendFromDesktop());
    EXPECT_EQ(server.count(kDraftPost), 1);
    EXPECT_EQ(bodiesOf(*state), QStringList{QStringLiteral("见附件")});
    EXPECT_TRUE(state->input().isEmpty());
    EXPECT_TRUE(state->draftImages().isEmpty()) << "the draft empties as its sends start";
    EXPECT_TRUE(state->draftFiles().isEmpty());
    EXPECT_FALSE(state->desktopSending());
    EXPECT_EQ(log->started,
              (QStringList{QStringLiteral("image:paste-1.png"), QStringLiteral("image:paste-2.png"),
                           QStringLiteral("image:paste-3.png")}))
        << "three at a time, images first";
    // One and not three: the counter follows the send as a whole, while three of its attachments
    // stand at their gates. The call itself has already returned, so the user can go on writing.
    EXPECT_EQ(state->draftSendsRunning(), 1);

    // Each release frees one place and lets exactly one waiting attachment in, which takes the log
    // from 3 to 4 and then to 5. The files come in the order they were dropped.
    log->releaseNext();
    ASSERT_TRUE(spinUntil([&] { return log->started.size() == 4; }));
    log->releaseNext();
    ASSERT_TRUE(spinUntil([&] { return log->started.size() == 5; }));
    EXPECT_EQ(log->started.mid(3), (QStringList{QStringLiteral("file:report.pdf"), QStringLiteral("file:notes.txt")}));
    // The sizes as measured on disk: 2048 filler bytes, and 13 for "meeting notes".
    EXPECT_EQ(log->bytesSeen.mid(3), (QList<qsizetype>{2048, 13}));
    EXPECT_EQ(log->maxRunning, 3);
    EXPECT_EQ(log->textsAtStart, (QList<int>{1, 1, 1, 1, 1})) << "the text had gone before any attachment";
    settle(*state);
    EXPECT_TRUE(snackTexts().isEmpty()) << snackTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChatDraftTest, ARefusedTextKeepsTextAndDraftAndAFailedOneLetsTheDraftGo)
{
    // Must come before openDraft, which copies the lexicon into the page's services. One listed
    // word is enough to have the text refused before a request is made.
    lexicon = std::make_shared<const SensitiveLexicon>(AhoCorasick::build({QStringLiteral("坏词")}),
                                                       QStringLiteral("v1"));
    auto state = openDraft(personRow());
    state->addDraftImages({draftPasted(1)});
    state->setInput(QStringLiteral("这里有坏词"));
    runTask(state->sendFromDesktop());
    EXPECT_EQ(server.count(kDraftPost), 0);
    EXPECT_EQ(state->input(), QStringLiteral("这里有坏词"));
    EXPECT_EQ(state->draftImages().size(), 1);
    EXPECT_TRUE(log->started.isEmpty());
    EXPECT_EQ(snackTexts(), QStringList{kSensitiveBlockedMessage()});
    EXPECT_FALSE(state->desktopSending());

    // A server failure is no refusal: the text becomes a failed bubble and the image still goes.
    server.on(kDraftPost, FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    state->setInput(QStringLiteral("正常的话"));
    runTask(state->sendFromDesktop());
    // One post in all, as the refused text did not reach the server. The image sent below is the
    // one that the refusal left in the draft.
    EXPECT_EQ(server.count(kDraftPost), 1);
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().front()->status, QStringLiteral("failed"));
    EXPECT_TRUE(state->input().isEmpty());
    EXPECT_TRUE(state->draftImages().isEmpty());
    EXPECT_EQ(log->started, QStringList{QStringLiteral("image:paste-1.png")});
    settle(*state);
}

// The draft may change while the text is out: only what it held when the send began goes.
TEST_F(ChatDraftTest, TheAttachmentsSentAreThoseOfTheSendNotThoseAddedOrRemovedWhileTheTextWasOut)
{
    auto state = openDraft(personRow());
    state->addDraftImages({draftPasted(1), draftPasted(2)});
    // The id is copied now because the removal below takes the entry it belongs to.
    const QString removed = state->draftImages().at(1).id;
    state->setInput(QStringLiteral("见图"));
    // Starts the send and keeps the task without waiting, so the draft can be changed while the
    // post is unanswered. The ASSERT that follows guards the premise: were the send already done,
    // the rest would prove nothing.
    Started<void> sending(state->sendFromDesktop());
    ASSERT_FALSE(sending.done()) << "the text is out";
    state->addDraftImages({draftPasted(3)});
    state->removeDraftImage(removed);
    ASSERT_TRUE(sending.waitDone());
    EXPECT_EQ(server.count(kDraftPost), 1);
    // Of the two images present at the start, the one removed meanwhile is not sent either.
    // paste-1 goes, paste-2 is gone from both sides, and paste-3 waits in the draft for the next
    // send.
    EXPECT_EQ(log->started, QStringList{QStringLiteral("image:paste-1.png")});
    ASSERT_EQ(state->draftImages().size(), 1);
    EXPECT_EQ(state->draftImages().first().name, QStringLiteral("paste-3.png"));
    settle(*state);
}

// A switch of conversation while the text of a send is out: text and attachments both go, or
// both wait in the conversation's draft.
TEST_F(ChatDraftTest, ASendWhosePageGoesWhileTheTextIsOutNeverHalfArrives)
{
    media::ChatFileServices cacheServices;
    cacheServices.root = dir.path();
    cacheServices.timers = &time;
    // Run services shared by the pages give the draft a store that outlives the page, so what was
    // left behind can be read after the page is destroyed.
    run = createChatRunServices(cacheServices);
    const QString key = chatDraftKeyOf(QStringLiteral("ov1"), personRow());
    // The successful round runs first because it must leave the store empty: a draft left over
    // would be loaded into the second page. The 500 reply registered for the second round then
    // stays in force to the end.
    for (const bool textArrives : {true, false}) {
        SCOPED_TRACE(textArrives ? "the text arrives" : "the text fails");
        if (!textArrives)
            server.on(kDraftPost, FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
        auto state = openDraft(personRow());
        state->addDraftImages({draftPasted(1)});
        state->setInput(QStringLiteral("见图"));
        Started<void> sending(state->sendFromDesktop());
        ASSERT_FALSE(sending.done()) << "the text is out";
        // Destroys the page state while its send is suspended. The task is held by sending, so the
        // coroutine still runs on and must not depend on the destroyed object.
        state.reset(); // the switch
        if (textArrives) {
            ASSERT_TRUE(spinUntil([this] { return log->started.size() == 1; }));
            log->releaseAll();
            ASSERT_TRUE(sending.waitDone());
            EXPECT_EQ(log->started, QStringList{QStringLiteral("image:paste-1.png")});
            EXPECT_TRUE(run->drafts->draftOf(key).empty()) << "nothing is left to send twice";
            continue;
        }
        ASSERT_TRUE(sending.waitDone());
        // The post failed with no page left to show a failed bubble, so text and image go back
        // into the store together and the image is not sent alone.
        const ChatKeptDraft kept = run->drafts->draftOf(key);
        EXPECT_TRUE(log->started.isEmpty());
        EXPECT_EQ(kept.text, QStringLiteral("见图"));
        EXPECT_EQ(kept.images.size(), 1);
    }
}

TEST_F(ChatDraftTest, OnlyBlanksAndAnImageSendTheImageAndKeepTheBlanks)
{
    auto state = openDraft(personRow());
    state->addDraftImages({draftPasted(1)});
    // Blanks count as no text, so no post is made and the attachments go straight out. The field
    // is left as it was because nothing in it was sent.
    state->setInput(QStringLiteral("  \n "));
    runTask(state->sendFromDesktop());
    EXPECT_EQ(server.count(kDraftPost), 0);
    EXPECT_EQ(log->started, QStringList{QStringLiteral("image:paste-1.png")});
    EXPECT_EQ(state->input(), QStringLiteral("  \n "));
    EXPECT_TRUE(state->draftImages().isEmpty());

    // Blanks alone are nothing to send.
    runTask(state->sendFromDesktop());
    EXPECT_EQ(log->started.size(), 1);
    settle(*state);
}

TEST_F(ChatDraftTest, ATextOverTheLimitKeepsTextAndDraft)
{
    auto state = openDraft(personRow());
    state->addDraftImages({draftPasted(1)});
    // 4999 letters and two blanks make 5001, one over the limit, though the trimmed text would
    // fit. The length is therefore taken before trimming, and the refusal comes before text or
    // image is sent.
    state->setInput(QString(4999, QLatin1Char('a')) + QStringLiteral("  "));
    runTask(state->sendFromDesktop());
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("文本消息上限 5000 字符")});
    EXPECT_EQ(state->draftImages().size(), 1);
    EXPECT_EQ(state->input().size(), 5001);
    EXPECT_TRUE(log->started.isEmpty());
    settle(*state);
}

TEST_F(ChatDraftTest, DroppedFilesJoinTheDraftAndADroppedImageIsReadWholeWhenSent)
{
    auto state = openDraft(personRow());
    const QByteArray photo = draftPng(Qt::red, 64);
    const QString photoPath = writeFile(QStringLiteral("photo.png"), photo);
    const QString sheet = writeFile(QStringLiteral("plan.xlsx"), QByteArray(300, 'x'));
    const QString empty = writeFile(QStringLiteral("empty.txt"), QByteArray());
    // Four paths, two entries: the photo joins the images and the sheet the files, while the empty
    // file and the missing one are left out without stopping the rest.
    runTask(state->acceptDrop({photoPath, sheet, empty, dir.filePath(QStringLiteral("gone.txt"))}));
    ASSERT_EQ(state->draftImages().size(), 1);
    ASSERT_EQ(state->draftFiles().size(), 1);
    EXPECT_LT(state->draftImages().front().bytes.size(), photo.size()) << "a dropped image holds only its head";
    EXPECT_EQ(state->draftFiles().front().name, QStringLiteral("plan.xlsx"));

    runTask(state->sendFromDesktop());
    ASSERT_EQ(log->started.size(), 2);
    // The full size shows that the file is read again from its path at send time; sending the
    // bytes held in the draft would have given a cut-off picture.
    EXPECT_EQ(log->bytesSeen.front(), photo.size());
    settle(*state);
}

TEST_F(ChatDraftTest, ADropWhileMutedShowsTheTeamHintAndLeavesTheDraft)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    server.on(kDraftTeamRoute, FakeReply::ok(R"({"team_id":"t1","chat_banned_mode":1,)"
                                        R"("members":[{"accid":"ov1","role":"member"}]})"));
    // The team reply above carries a ban mode of 1 and gives this account the plain member role;
    // together they block sending, which the next check confirms before the drop is tried.
    auto state = openDraft(teamRow());
    ASSERT_TRUE(state->outgoingBlocked());
    const QString sheet = writeFile(QStringLiteral("plan.xlsx"), QByteArray(300, 'x'));
    // A bare state has no page to connect the drop hook, so the test does it. Calling the hook,
    // and not acceptDrop directly, takes the same way in as a real drop.
    state->wireDraftHooks();
    ASSERT_TRUE(bool(state->hooks().acceptDrop));
    runTask(state->hooks().acceptDrop({sheet}));
    EXPECT_TRUE(state->draftFiles().isEmpty());
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("全员禁言中，仅群主与管理员可发言")});

    // Every other composer action answers the same way.
    state->toggleEmojiPanel();
    runTask(state->pickDesktopImages());
    EXPECT_FALSE(state->emojiOpen());
    // One hint each for the drop, the emoji toggle and the image picker. The panel staying shut
    // shows that the toggle was stopped and not just commented on.
    EXPECT_EQ(snackTexts().size(), 3);
    settle(*state);
}

TEST_F(ChatDraftTest, APageThatLostItsTeamDropsTextAndDraftAndKeepsTheComposerClosed)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    server.on(kDraftTeamRoute, FakeReply::ok(R"({"team_id":"t1","members":[{"accid":"ov1","role":"member"}]})"));
    auto page = std::make_unique<ChatPage>(params(teamRow()), ovixSnowTheme(), draftServices());
    ChatPageState &state = page->state();
    state.setDraftPorts(loggingPorts());
    snacks = std::make_unique<QSignalSpy>(&state, &ChatPageState::snack);
    page->resize(560, 640);
    page->show();
    waitLoaded(state);
    // The team arrives by a request of its own, so wait for it as well as for polling; the event
    // below concerns a team the page must already know.
    ASSERT_TRUE(spinUntil([&] { return state.polling() && state.team().has_value(); }));
    DskChatComposer *composer = page->composerArea()->composer();
    composer->setText(QStringLiteral("还没写完"));
    state.addDraftImages({draftPasted(1)});
    runTask(state.hooks().acceptDrop({writeFile(QStringLiteral("plan.xlsx"), QByteArray(300, 'x'))}));
    ASSERT_EQ(state.input(), QStringLiteral("还没写完"));
    ASSERT_EQ(state.draftImages().size(), 1);
    ASSERT_EQ(state.draftFiles().size(), 1);
    ASSERT_TRUE(composer->isVisible());

    // The member list names this account, so the event means that the user was removed and not
    // somebody else. The checks follow the emit directly, without spinning the event loop, so the
    // page must react within the signal.
    TeamRefresh kicked;
    kicked.teamId = QStringLiteral("t1");
    kicked.exit = TeamExitKind::Kicked;
    kicked.memberIds = {QStringLiteral("ov1")};
    Q_EMIT teamEvents.events(kicked);
    ASSERT_TRUE(state.abandoning());
    EXPECT_TRUE(state.input().isEmpty());
    EXPECT_TRUE(composer->text().isEmpty());
    EXPECT_TRUE(state.draftImages().isEmpty());
    EXPECT_TRUE(state.draftFiles().isEmpty());
    EXPECT_FALSE(composer->isVisible()) << "nothing can be written to the lost team";
    // A send asked for after the loss must end quietly: the draft is empty and the page is giving
    // up, so neither a post nor an attachment goes out.
    runTask(state.sendFromDesktop());
    EXPECT_TRUE(log->started.isEmpty());
    EXPECT_EQ(server.count(kDraftPost), 0);
    settle(state);
}

TEST_F(ChatDraftTest, AddedImagesStopAtNineAndUnreadableOnesAreRefused)
{
    auto state = openDraft(personRow());
    QList<WinComposerImage> seven;
    for (int n = 1; n <= 7; ++n)
        seven.append(draftPasted(n));
    state->addDraftImages(seven);
    ASSERT_EQ(state->draftImages().size(), 7);
    EXPECT_TRUE(snackTexts().isEmpty());

    QList<WinComposerImage> five;
    for (int n = 8; n <= 12; ++n)
        five.append(draftPasted(n, Qt::darkMagenta));
    // Seven are held, so two of these five fit: paste-8 and paste-9 are taken and 10 to 12 are
    // dropped. The part that fits is kept, and the user is told once, not once for each image left
    // out.
    state->addDraftImages(five);
    EXPECT_EQ(state->draftImages().size(), 9);
    EXPECT_EQ(state->draftImages().last().name, QStringLiteral("paste-9.png"));
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("最多添加 9 张图片")});

    // Makes room first, so that the refusal below is owed to the content and not to the limit. One
    // bad image has bytes that do not decode, the other has none.
    state->removeDraftImage(state->draftImages().front().id);
    ASSERT_EQ(state->draftImages().size(), 8);
    const QList<WinComposerImage> before = state->draftImages();
    WinComposerImage junk{QStringLiteral("junk"), QByteArray("not an image"), QStringLiteral("a.png"), QString(), 12};
    WinComposerImage blank{QStringLiteral("blank"), QByteArray(), QStringLiteral("b.png"), QString(), 0};
    state->addDraftImages({junk, blank});
    EXPECT_EQ(state->draftImages(), before);
    EXPECT_EQ(snackTexts().last(), QStringLiteral("无法读取图片"));
    settle(*state);
}

TEST_F(ChatDraftTest, InsertingAnEmojiReplacesTheSelection)
{
    const QString smile = QStringLiteral("😀");
    struct Case
    {
        QString text;
        int start;
        int end;
        ChatComposerEdit expected;
    };
    // Positions count UTF-16 units, of which the emoji takes two. In the second case "bcd" is
    // replaced and the caret lands at 1 + 2 = 3; in the third, -1 means no known caret, so the
    // emoji goes to the end at 3 + 2 = 5.
    const QList<Case> cases = {
        {QStringLiteral("你好"), 1, 1, {QStringLiteral("你") + smile + QStringLiteral("好"), 3}},
        {QStringLiteral("abcdef"), 1, 4, {QStringLiteral("a") + smile + QStringLiteral("ef"), 3}},
        {QStringLiteral("abc"), -1, -1, {QStringLiteral("abc") + smile, 5}},
        {QString(), 0, 0, {smile, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(insertEmojiAt(c.text, c.start, c.end, smile), c.expected) << c.text.toStdString();
}

TEST_F(ChatDraftTest, ASendDuringAnInputMethodCompositionDoesNothing)
{
    auto page = openDesktopPage();
    ChatComposerArea *area = page->composerArea();
    ASSERT_NE(area, nullptr);
    DskChatComposer *composer = area->composer();
    composer->setText(QStringLiteral("你好"));
    composer->field()->setFocus();
    // A preedit string is shown in the field but is not part of its text yet. Sending now would
    // post the text without the word being typed, so the send does nothing and leaves the input
    // alone.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(composer->field(), &composing);
    ASSERT_GE(composer->composingRange().first, 0);
    runTask(area->sendFromDesktop());
    EXPECT_EQ(server.count(kDraftPost), 0);
    EXPECT_EQ(page->state().input(), QStringLiteral("你好"));

    // The commit ends the composition and puts the character at the caret, after the text set
    // earlier. The same call that did nothing before now sends the whole of it.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("呢"));
    QCoreApplication::sendEvent(composer->field(), &commit);
    runTask(area->sendFromDesktop());
    EXPECT_EQ(server.count(kDraftPost), 1);
    EXPECT_EQ(bodiesOf(page->state()), QStringList{QStringLiteral("你好呢")});
    EXPECT_TRUE(composer->text().isEmpty());
    settle(page->state());
}

TEST_F(ChatDraftTest, TheComposerShowsTheDraftAndItsToolsAndTheEmojiPopoverFollowsThePage)
{
    server.on(QStringLiteral("GET /api/v1/me/stickers"),
              FakeReply::ok(R"([{"id":5,"url":"https://cdn.example.test/s5.png"}])"));
    auto page = openDesktopPage();
    ChatComposerArea *area = page->composerArea();
    DskChatComposer *composer = area->composer();
    EXPECT_TRUE(composer->inputs().imagesEnabled);
    EXPECT_TRUE(bool(composer->inputs().onPickFiles));
    page->state().addDraftImages({draftPasted(1)});
    EXPECT_EQ(composer->inputs().images.size(), 1);
    // The composer calls a copy: a call refreshes its inputs.
    const auto remove = composer->inputs().onRemoveImage;
    // Called through the composer's own inputs, which checks the wiring in both directions: the
    // callback changes the state, and the state's change comes back as new inputs.
    remove(page->state().draftImages().front().id);
    EXPECT_TRUE(page->state().draftImages().isEmpty());
    EXPECT_TRUE(composer->inputs().images.isEmpty());

    // The desktop page takes drops into its draft by itself.
    ASSERT_TRUE(bool(page->state().hooks().acceptDrop));
    const QString sheet = writeFile(QStringLiteral("plan.xlsx"), QByteArray(300, 'x'));
    runTask(page->state().hooks().acceptDrop({sheet}));
    EXPECT_EQ(composer->inputs().files.size(), 1);
    const auto removeFile = composer->inputs().onRemoveFile;
    removeFile(page->state().draftFiles().front().id);
    EXPECT_TRUE(composer->inputs().files.isEmpty());

    // The strip's own remove button, which the refresh it causes takes away.
    page->state().addDraftImages({draftPasted(2)});
    const QString id = page->state().draftImages().front().id;
    auto *removeButton = composer->findChild<QAbstractButton *>(QStringLiteral("dskComposerRemove-") + id);
    ASSERT_NE(removeButton, nullptr);
    QTest::mouseClick(removeButton, Qt::LeftButton);
    EXPECT_TRUE(page->state().draftImages().isEmpty());
    QCoreApplication::processEvents();

    composer->setText(QStringLiteral("ab"));
    QTextCursor cursor = composer->field()->textCursor();
    // Puts the caret between the two letters. The emoji goes in there, and the caret ends behind
    // its two units, at 1 + 2 = 3.
    cursor.setPosition(1);
    composer->field()->setTextCursor(cursor);
    area->insertEmoji(QStringLiteral("👍"));
    EXPECT_EQ(page->state().input(), QStringLiteral("a👍b"));
    EXPECT_EQ(composer->caret(), 3);

    area->toggleEmojiPanel();
    EXPECT_TRUE(page->state().emojiOpen());
    ASSERT_TRUE(spinUntil([&] { return page->state().stickers().size() == 1; })) << "the panel loads the stickers";
    ASSERT_NE(area->emojiPopover(), nullptr);
    EXPECT_TRUE(area->emojiPopover()->isVisible());
    area->toggleEmojiPanel();
    EXPECT_FALSE(page->state().emojiOpen());
    EXPECT_FALSE(area->emojiPopover()->isVisible()) << "pressed twice, the popover closes";
    // Opened a third time so that the tap on the text field has an open popover to close.
    area->toggleEmojiPanel();
    const auto tap = composer->inputs().onFieldTap;
    tap();
    EXPECT_FALSE(page->state().emojiOpen());
    EXPECT_FALSE(area->emojiPopover()->isVisible());
    settle(page->state());
}

TEST_F(ChatDraftTest, TheMediaRoadGetsTheDraftAsPendingBubbles)
{
    auto page = openDesktopPage(false);
    ChatPageState &state = page->state();
    state.addDraftImages({draftPasted(1)});
    const QString sheet = writeFile(QStringLiteral("plan.xlsx"), QByteArray(300, 'x'));
    runTask(state.acceptDrop({sheet}));
    runTask(state.sendFromDesktop());
    EXPECT_TRUE(state.draftImages().isEmpty());
    // Waits on the list and not on the send, since the media work goes on after sendFromDesktop
    // has returned. Both kinds must be present in the same look.
    ASSERT_TRUE(spinUntil([&] {
        QStringList kinds;
        for (const SharedChatMessage &message : state.messages())
            kinds.append(message->kind);
        return kinds.contains(QStringLiteral("image")) && kinds.contains(QStringLiteral("file"));
    })) << "each attachment stands in the list as a message of its own: "
        << [&] {
               // Evaluated only when the wait has failed: it adds the status of each message and
               // the snack texts to the failure report.
               QStringList kinds;
               for (const SharedChatMessage &message : state.messages())
                   kinds.append(message->kind + QLatin1Char('/') + message->status);
               return (kinds + snackTexts()).join(QLatin1Char(' ')).toStdString();
           }();
    EXPECT_TRUE(spinUntil([&] { return state.draftSendsRunning() == 0; }));
    settle(state);
}

TEST_F(ChatDraftTest, TheStickersComeWithThePanelAndASentStickerGoesAsAnImage)
{
    server.on(QStringLiteral("GET /api/v1/me/stickers"),
              FakeReply::ok(R"([{"id":5,"url":"https://cdn.example.test/s5.png"}])"));
    auto page = openDesktopPage(false);
    ChatPageState &state = page->state();
    QByteArray served = draftPng(Qt::darkGreen, 32);
    ChatDraftPorts ports;
    // Takes served by reference, so clearing it later turns the next download into a failure
    // without new ports. The two send ports are left unset, and the picture still enters the list
    // as an image message.
    ports.fetchSticker = [&served](QString) { return draftStickerBytes(served); };
    state.setDraftPorts(ports);

    page->composerArea()->toggleEmojiPanel();
    ASSERT_TRUE(state.emojiOpen());
    ASSERT_TRUE(spinUntil([&] { return state.stickers().size() == 1; }));
    runTask(state.sendSticker(state.stickers().front()));
    EXPECT_FALSE(state.emojiOpen()) << "sending a sticker closes the panel";
    ASSERT_TRUE(spinUntil([&] {
        // The name is built from the sticker's id, 5 here. media is tested before it is read
        // because a message need not have it.
        for (const SharedChatMessage &message : state.messages())
            if (message->kind == QLatin1String("image") && message->media
                && message->media->name == QLatin1String("sticker-5.png"))
                return true;
        return false;
    }));

    // An empty array makes the download throw. The error's own text must reach the user behind the
    // "发送失败：" prefix.
    served.clear();
    runTask(state.sendSticker(state.stickers().front()));
    EXPECT_EQ(snackTexts().last(), QStringLiteral("发送失败：表情下载失败"));
    settle(state);
}

TEST_F(ChatDraftTest, AStickerAddressMustBeHttps)
{
    // Two wrong schemes, the right scheme without a host, and an empty address. The third shows
    // that checking the scheme alone is not enough. One shared message covers the four.
    for (const QString &url : {QStringLiteral("http://example.test/s.png"), QStringLiteral("file:///etc/passwd"),
                               QStringLiteral("https:///nohost.png"), QString()}) {
        try {
            runTask(fetchHttpsBytes(url));
            ADD_FAILURE() << url.toStdString();
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("表情地址无效")) << url.toStdString();
        }
    }
}

// The desktop chat with a draft of two images and a file, then with the emoji panel, as shown
// (kept under ORVANE_SNAPSHOT_DIR for a look by eye).
TEST_F(ChatDraftTest, Shots)
{
    const ShotFont shotFont;
    // Replaces the fixture's empty history, so it has to come before the page opens and loads it.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "方案发我一下，连同截图", 1)}, false)));
    auto page = openDesktopPage();
    ChatPageState &state = page->state();
    state.addDraftImages({draftPasted(1, QColor(0x4f, 0x8c, 0xff)), draftPasted(2, QColor(0xff, 0xa9, 0x40))});
    const QString sheet = writeFile(QStringLiteral("季度方案.pdf"), QByteArray(182'400, 'x'));
    runTask(state.acceptDrop({sheet}));
    page->composerArea()->composer()->setText(QStringLiteral("方案和截图都在这里"));
    // Lets pending layout and paint work run before the page is captured; the same is done before
    // the second picture.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_desktop_draft.png")));
    EXPECT_EQ(state.draftImages().size(), 2);
    EXPECT_EQ(state.draftFiles().size(), 1);
    server.on(QStringLiteral("GET /api/v1/me/stickers"), FakeReply::ok(R"([])"));
    page->composerArea()->toggleEmojiPanel();
    // Waits for the sticker request to reach the server, so the panel is not captured before it
    // has asked for its content. The reply is an empty list, which leaves the panel without
    // stickers of the user's own.
    EXPECT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/me/stickers")) == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->composerArea()->emojiOpen());
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_desktop_draft_emoji.png")));
    page->composerArea()->closeEmojiPopover();
    settle(state);
}

} // namespace
} // namespace orvane::test
