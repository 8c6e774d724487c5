// The composer's "常用话术" in a child chat window: the tool, the picker over the window, and
// the chosen phrase sent through the main window.
#include "chat/composer/dsk_composer_parts.h"
#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_link.h"
#include "desktop/child/dsk_child_run.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/child/dsk_child_window.h"
#include "desktop/child/dsk_child_windows.h"
#include "core/transport/network_link.h"
#include "live_home_fixture.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picker.h"
#include "phrases/common_phrase_store.h"
#include "phrases/common_phrase_thumb.h"
#include "scoped_env.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/twin_shower.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// One conversation, number 7, with ov2 as its peer. The number has to agree with the one in the
// message paths below.
const QByteArray kPhraseRowOv2 =
    R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2"},"last":{"body":"a","at":"2026-03-07T10:00:00Z"}})";
const QString kPhraseSendOv2 = QStringLiteral("POST /api/v1/conversations/7/messages");
// The window id is "chat:" followed by the conversation's key, "p:ov2".
const QString kPhraseWindow = QStringLiteral("chat:p:ov2");

// The picture is drawn and encoded anew on each call. Tests compare a fresh call with bytes that
// have travelled, which works because the same pixels encode to the same PNG.
QByteArray phrasePicture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A closed route can remain among the children until it is deleted, so the visible one is looked
// for and not just the first of that name. Null means no picker is showing, or no window was
// given.
TwinShowerRoute *phraseSheetIn(QWidget *window)
{
    if (!window)
        return nullptr;
    for (auto *route : window->findChildren<TwinShowerRoute *>(QStringLiteral("commonPhrasePicker"))) {
        if (route->isVisible())
            return route;
    }
    return nullptr;
}

// A child window of the real engine, served by the live home over the fake server, with the
// signed-in account's phrases in a private folder.
class ChildPhrasesTest : public LiveActionsFixture
{
protected:
    // Fills in the dependencies before a test calls startHome, so that the home answers on the
    // same slot and reads the same phrase store as the fixture. Members with initializers already
    // exist when this body runs, which is why the book can be used here.
    ChildPhrasesTest()
    {
        deps.childSlot = slot;
        deps.phrases = store;
        // Echoes the request's client_msg_id and text, so the reply belongs to the message that
        // was sent and carries its words. The id 77 is the server's own number for it.
        server.on(kPhraseSendOv2, [](const RecordedRequest &request) {
            const Json body = Json::parse(request.body.toStdString());
            Json sent = Json::object();
            sent["id"] = 77;
            sent["sender_accid"] = "ov1";
            sent["client_msg_id"] = body["client_msg_id"];
            sent["body"] = body["text"];
            return FakeReply::ok(QByteArray::fromStdString(sent.dump()));
        });
        // Added through the book itself, so that both phrases have real ids and the picture has a
        // stored file.
        text = runTask(book.addText(QStringLiteral("稍后回复您")));
        picture = runTask(book.addImage(phrasePicture(), QStringLiteral("hello.png")));
    }
    ~ChildPhrasesTest() override
    {
        host.reset(); // the child windows go with their host
        // A destructor's body runs before the members are destroyed, so work queued by the closing
        // windows still finds the store, slot and server alive.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Opens the conversation's child window and waits for its snapshot.
    DskChildWindow *openChild()
    {
        // The home has to be running, and the message list has to have an answer, before the
        // window opens: opening it asks the main side for a snapshot, which reads that history. An
        // empty history means that lines seen later come from the test's own sending.
        startHome(kPhraseRowOv2);
        server.on(QStringLiteral("GET /api/v1/conversations/7/messages"),
                  FakeReply::ok(R"({"items":[],"has_more":false})"));
        runTask(children->openChild(QStringLiteral("Bob"), kPhraseWindow));
        const qint64 id = children->tracked(kPhraseWindow).value(0);
        // The cast is unchecked and relies on the host having been built with dskChildEngine(),
        // whose windows are of this type.
        auto *window = static_cast<DskChildWindow *>(host->window(id));
        EXPECT_TRUE(spinUntil([&] { return !window->controller().state().loading; }));
        return window;
    }
    // Clicks the tool and waits for the picker's list over the window.
    CommonPhrasePicker *openPicker(DskChildWindow *window)
    {
        // A helper that returns a value cannot use ASSERT, so it reports the failure and hands
        // back null. Callers assert on the result before using it.
        auto *tool = window->findChild<DskComposerTool *>(QStringLiteral("dskComposerPhrases"));
        EXPECT_TRUE(tool && tool->isEnabled());
        if (!tool)
            return nullptr;
        QTest::mouseClick(tool, Qt::LeftButton);
        CommonPhrasePicker *list = nullptr;
        // The condition also stores the list it finds. The outcome of the wait is not checked
        // here: after a timeout the pointer is still null, and that is what the caller sees.
        spinUntil([&] {
            TwinShowerRoute *sheet = phraseSheetIn(window);
            return sheet && (list = sheet->findChild<CommonPhrasePicker *>(QStringLiteral("commonPhrasePickerList")));
        });
        return list;
    }
    // Turns the event loop a fixed number of times with no condition to wait for. That suits
    // checks that something did not happen, where a late send needs a chance to show itself.
    void settle()
    {
        for (int turn = 0; turn < 30; ++turn)
            QCoreApplication::processEvents();
    }

    ScopedEnv desktopHost{"ORVANE_TEST_HARNESS", std::nullopt};
    QTemporaryDir folder;
    // The lambda holds a copy of the path and not of the folder, so the folder is declared first
    // and outlives the store.
    std::shared_ptr<CommonPhraseStore> store =
        std::make_shared<IoCommonPhraseStore>([path = folder.path()] { return path; });
    // Works on the home's store under the account ov1, so what is added here is what the main
    // window lists for its child windows.
    CommonPhraseBook book{store, QStringLiteral("ov1"), &time};
    CommonPhrase text;
    CommonPhrase picture;
    // Joins the two sides: child windows put their requests to this slot and the home answers
    // through it. Both hold the same object, so it must be given to deps before the home starts.
    std::shared_ptr<DskChildHandlerSlot> slot = std::make_shared<DskChildHandlerSlot>();
    std::shared_ptr<DskWindowHost> host = std::make_shared<DskWindowHost>(dskChildEngine());
    // Declared last because it is built from the host and the slot.
    std::shared_ptr<DskChildWindows> children = std::make_shared<DskChildWindows>(host, slot, systemTimers());
};

TEST_F(ChildPhrasesTest, ATextPhrasePickedInTheChildIsSentInItsConversation)
{
    const ShotFont font;
    DskChildWindow *window = openChild();
    auto *tool = window->findChild<DskComposerTool *>(QStringLiteral("dskComposerPhrases"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->toolTip(), QStringLiteral("常用话术"));
    EXPECT_EQ(tool->glyph(), DskComposerGlyph::phrases);
    auto *input = window->findChild<QLineEdit *>(QStringLiteral("dsk-child-input"));
    input->setText(QStringLiteral("草稿"));
    // setText() does not emit textEdited, which Qt keeps for edits by the user, so it is emitted
    // by hand for the window to take the text as a typed draft.
    Q_EMIT input->textEdited(input->text());

    CommonPhrasePicker *list = openPicker(window);
    ASSERT_NE(list, nullptr);
    // Both phrases of the main window's account are listed, the picture's thumbnail read
    // through the main window.
    EXPECT_FALSE(list->rowRect(text.id).isEmpty());
    EXPECT_FALSE(list->rowRect(picture.id).isEmpty());
    // repaint() draws at once instead of queueing. The rows are painted before the wait for the
    // thumbnail, and again after it so that the shot has the loaded picture.
    list->viewport()->repaint();
    ASSERT_TRUE(spinUntil([&] { return list->thumbs()->thumbOf(picture).look == CommonPhraseThumb::Look::picture; }));
    list->viewport()->repaint();
    settle();
    EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("child-phrases-picker.png")));

    // The click goes to the viewport, where a scrolling view receives its mouse events and to
    // which the row's rectangle belongs.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(text.id).center());
    // The request is counted on arrival, before its reply has been handled, so the wait also needs
    // the controller to have finished sending.
    ASSERT_TRUE(spinUntil([&] { return server.count(kPhraseSendOv2) == 1 && !window->controller().state().sending; }));
    QStringList sentTexts;
    // The server records other traffic too, including the GET on this same path, so both method
    // and path are compared.
    for (const RecordedRequest &request : server.requests()) {
        if (request.method == "POST" && request.path == QStringLiteral("/api/v1/conversations/7/messages"))
            sentTexts.append(jsonText(Json::parse(request.body.toStdString()).at("text")));
    }
    EXPECT_EQ(sentTexts, QStringList{QStringLiteral("稍后回复您")});
    const DskChildState &state = window->controller().state();
    // The history was empty, so the single line is the sent phrase and it appears once, not as a
    // pending copy beside the answered one.
    ASSERT_EQ(state.lines.size(), 1);
    EXPECT_EQ(state.lines.first().text, QStringLiteral("稍后回复您"));
    EXPECT_TRUE(state.lines.first().mine);
    EXPECT_EQ(state.input, QStringLiteral("草稿")) << "the typed draft is not the phrase";
    EXPECT_EQ(phraseSheetIn(window), nullptr);
}

TEST_F(ChildPhrasesTest, DismissingThePickerSendsNothing)
{
    DskChildWindow *window = openChild();
    ASSERT_NE(openPicker(window), nullptr);
    phraseSheetIn(window)->maybePop();
    ASSERT_TRUE(spinUntil([&] { return phraseSheetIn(window) == nullptr; }));
    // The picker is already gone; the extra turns would let a send started by its closing reach
    // the server before the count is read.
    settle();
    EXPECT_EQ(server.count(kPhraseSendOv2), 0);
    EXPECT_TRUE(window->controller().state().lines.isEmpty());
    // Closing the picker without a choice is not a failure, so no error is left for the user
    // either.
    EXPECT_FALSE(window->controller().state().error.has_value());
}

TEST_F(ChildPhrasesTest, TheWindowClosedWhileThePickerIsOpenEndsCleanly)
{
    DskChildWindow *window = openChild();
    ASSERT_NE(openPicker(window), nullptr);
    // A QPointer turns null when its object is destroyed, so it can be asked after the close, when
    // the plain pointer no longer may be used.
    QPointer<QWidget> watched(window);
    // The short limit makes the test fail if closing the window waits for the open picker to be
    // answered.
    runTask(children->closeChild(kPhraseWindow), std::chrono::seconds(2));
    ASSERT_TRUE(spinUntil([&] { return watched.isNull(); }));
    settle();
    EXPECT_EQ(server.count(kPhraseSendOv2), 0);
    EXPECT_EQ(host->windows().size(), 1);
}

// The main side's answers to the phrase requests, asked as a child window asks.
TEST_F(ChildPhrasesTest, TheMainWindowServesThePhrasesAndRefusesWhatItCannotSend)
{
    // No child window is opened here. Starting the home is what gives the slot its handler, and
    // the requests are then put to the slot directly.
    startHome(kPhraseRowOv2);
    // Adds the window id to whatever the case supplies, since the main side has to know which
    // conversation is meant.
    const auto ask = [&](const QString &method, Json arguments) {
        arguments["windowId"] = utf8(kPhraseWindow);
        return runTask(slot->dispatch(method, std::move(arguments)));
    };
    const Json listed = ask(kDskChildPhrases, Json::object());
    ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
    // Compared with the book's own list, so order, ids and kinds all have to survive the trip
    // through JSON.
    EXPECT_EQ(dskChildPhrasesFrom(listed), runTask(book.list()));

    // Only a picture phrase of the account's book is read, by its id.
    struct PictureCase
    {
        const char *name;
        QString id;
        bool found;
    };
    // The three ids are a stored picture, a phrase that exists but has no picture, and one shaped
    // like a path. The last two get the same answer, because an id is looked up among the phrases
    // and not used as a file name.
    for (const PictureCase &c : {PictureCase{"the picture", picture.id, true}, PictureCase{"a text phrase", text.id, false},
                                 PictureCase{"no such id", QStringLiteral("../phrases.json"), false}}) {
        SCOPED_TRACE(c.name);
        Json arguments = Json::object();
        arguments["id"] = utf8(c.id);
        const Json answer = ask(kDskChildPhraseImage, arguments);
        EXPECT_EQ(answer.value("ok", false), c.found);
        if (c.found)
            EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(answer.at("data").get<std::string>())),
                      phrasePicture());
        else
            EXPECT_EQ(jsonText(answer.at("error")), kCommonPhraseImageGone);
    }

    // Pictures that are not there, or over the original-image limit (judged before decoding).
    struct SendCase
    {
        const char *name;
        // No value leaves the field out of the request altogether, which is a different request
        // from an empty string.
        std::optional<std::string> data;
        QString error;
    };
    // Base64 turns 3 bytes into 4 characters. 31 MiB is 32,505,856 bytes, which makes 10,835,285
    // whole groups and 43,341,140 characters, decoding to 32,505,855 bytes. Dividing before
    // multiplying keeps the groups whole, so no padding is needed. The bytes are no image, so an
    // answer about size shows that size was judged first.
    const std::string tooLarge(size_t(31 * 1024 * 1024) / 3 * 4, 'A');
    for (const SendCase &c : {SendCase{"no data", std::nullopt, QStringLiteral("没有要发送的图片")},
                              SendCase{"not base64", std::string("@@@@"), QStringLiteral("没有要发送的图片")},
                              SendCase{"empty", std::string(), QStringLiteral("没有要发送的图片")},
                              SendCase{"31 MiB", tooLarge, QStringLiteral("图片过大（实际 ")}}) {
        SCOPED_TRACE(c.name);
        Json arguments = Json::object();
        arguments["name"] = "a.png";
        if (c.data)
            arguments["data"] = *c.data;
        const Json answer = ask(kDskChildSendImage, arguments);
        // A missing "ok" reads as true here, so an answer without it fails the check instead of
        // passing for a refusal.
        EXPECT_FALSE(answer.value("ok", true));
        const QString error = jsonText(answer.value("error", Json("")));
        // Only the beginning is compared, because the message for the large picture goes on with
        // its actual size.
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }

    // Offline, the picture is refused as a text would be.
    networkLink().holdSend();
    Json arguments = Json::object();
    // The same small PNG that is accepted elsewhere, so being offline is the one reason left to
    // refuse it.
    arguments["data"] = phrasePicture().toBase64().toStdString();
    EXPECT_EQ(jsonText(ask(kDskChildSendImage, arguments).at("error")), QStringLiteral("当前无网络"));
    // Lifts the hold again so that the teardown does not run offline. The check above is an
    // expectation and not an assertion, so this line is reached even when it fails.
    networkLink().releaseSend();
}

// A child window over a link that records what it is asked to send.
class PictureChildLink final : public DskChildLink
{
public:
    QList<CommonPhrase> stored;
    // Keyed by phrase id. A phrase in the stored list without an entry here is one whose picture
    // has been lost.
    QHash<QString, QByteArray> pictures;
    QList<QPair<QByteArray, QString>> sentPictures;
    QStringList sentTexts;

    QCoro::Task<QList<DskChildLine>> snapshot() override { co_return QList<DskChildLine>{}; }
    QCoro::Task<DskChildLine> send(QString text) override
    {
        sentTexts.append(text);
        co_return DskChildLine{QStringLiteral("t1"), text, true};
    }
    // A copy: a co_return of a member moves from it.
    QCoro::Task<QList<CommonPhrase>> phrases() override { co_return QList<CommonPhrase>(stored); }
    // No value says that the picture is gone, which empty bytes would not say clearly.
    QCoro::Task<std::optional<QByteArray>> phrasePicture(QString id) override
    {
        if (!pictures.contains(id))
            co_return std::nullopt;
        co_return pictures.value(id);
    }
    QCoro::Task<DskChildLine> sendPicture(QByteArray bytes, QString name) override
    {
        sentPictures.append({bytes, name});
        co_return DskChildLine{QStringLiteral("i1"), QStringLiteral("[图片]"), true};
    }
};

TEST(ChildPhrasePictures, APicturePhraseGoesThroughTheMainWindowsPictureRoadOrSaysItIsGone)
{
    // Both phrases are listed, but bytes are stored for the first alone, so the second can be
    // picked and then turns out to have no picture.
    const CommonPhrase kept{QStringLiteral("p1"), CommonPhraseKind::image, std::nullopt, QStringLiteral("p1_1.png"), 1};
    const CommonPhrase lost{QStringLiteral("p2"), CommonPhraseKind::image, std::nullopt, QStringLiteral("p2_2.png"), 2};
    auto link = std::make_shared<PictureChildLink>();
    link->stored = {kept, lost};
    link->pictures.insert(kept.id, phrasePicture());
    DskChildController::Deps deps;
    deps.launch.windowId = kPhraseWindow;
    deps.link = link;
    DskChildWindow window(new DskChildController(std::move(deps)));
    window.resize(840, 640);
    window.show();
    runTask(window.controller().start());

    // An ASSERT in this lambda leaves the lambda and not the test, so after a failed pick the
    // checks that follow still run and report as well.
    const auto pick = [&](const CommonPhrase &phrase) {
        QTest::mouseClick(window.findChild<DskComposerTool *>(QStringLiteral("dskComposerPhrases")), Qt::LeftButton);
        CommonPhrasePicker *list = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            TwinShowerRoute *sheet = phraseSheetIn(&window);
            return sheet && (list = sheet->findChild<CommonPhrasePicker *>(QStringLiteral("commonPhrasePickerList")));
        }));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(phrase.id).center());
        // The sheet closes before the sending is over, so both are waited for; otherwise the
        // second pick could begin while the first is still busy.
        ASSERT_TRUE(spinUntil([&] { return phraseSheetIn(&window) == nullptr && !window.controller().state().sending; }));
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    pick(kept);
    ASSERT_EQ(link->sentPictures.size(), 1);
    EXPECT_EQ(link->sentPictures.first().first, phrasePicture());
    EXPECT_EQ(link->sentPictures.first().second, QStringLiteral("p1_1.png"));
    EXPECT_EQ(window.controller().state().lines.value(0).text, QStringLiteral("[图片]"));

    // The picture cannot be fetched, so nothing more reaches the link: the count stays at 1 and
    // the window shows an error instead.
    pick(lost);
    EXPECT_EQ(link->sentPictures.size(), 1);
    EXPECT_EQ(window.controller().state().error,
              QStringLiteral("发送失败：图片已丢失，请在「常用话术」里重新选择"));
    EXPECT_TRUE(link->sentTexts.isEmpty());
}

// The window is offline and has no link, so its tool is present but disabled, and a user cannot
// open a picker that would have nothing to list.
TEST(ChildPhraseTool, IsDisabledInAWindowThatCannotReachTheMainWindow)
{
    DskChildController::Deps deps;
    deps.offline = true;
    DskChildWindow window(new DskChildController(std::move(deps)));
    auto *tool = window.findChild<DskComposerTool *>(QStringLiteral("dskComposerPhrases"));
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->isEnabled());
}

} // namespace
} // namespace orvane::test
