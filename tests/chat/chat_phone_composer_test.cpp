/*
 * Drives a real ChatPage in its phone layout against a fake server and checks what the user sees,
 * what the page state holds and which requests go out. The shared fixture opens a page, waits for
 * it to load, then records the snack messages it emits; key and mouse events go straight to the
 * widgets. Panels, sending and microphone prompts may finish on a later turn of the event loop, so
 * the tests spin or process events before they judge. Many end by waiting for the page's pull to
 * stop, so that the page isn't torn down in the middle of one.
 */
#include "chat/chat_run_services.h"
#include "chat/composer/phone_composer.h"
#include "chat/composer/phone_focus.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "chat_pressvoice_support.h"
#include "media/files/chat_file_cache.h"
#include "run_task.h"
#include "shot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace orvane::test {
namespace {

// Route key under which the fake server counts posted messages. A count that stays at 0 shows that
// a send was refused before it reached the network.
const QString kPhonePost = QStringLiteral("POST /api/v1/conversations/7/messages");

// A chat page pushed as a route of its own: it writes through the phone composer.
class PhoneComposerTest : public ChatPageTest
{
protected:
    // Returns a loaded, visible page and replaces the snack spy. The spy is attached after
    // loading, so snacks emitted while the page loads are not recorded, and snackTexts() covers
    // the page opened last.
    std::unique_ptr<ChatPage> openPhone(const ConversationSummary &row, bool offline = false)
    {
        ChatPageParams p = params(row);
        // Both flags are off so that the page builds the phone composer; phoneOf() depends on
        // this.
        p.desktop = false;
        p.desktopComposer = false;
        // The link state is set before the page exists, so an offline page starts offline instead
        // of switching later.
        link.setOffline(offline);
        ChatPageServices s = services();
        s.directSend = false;
        // The provider is callable but returns a null pointer: the page runs without a lexicon.
        s.sensitiveLexicon = [] { return std::shared_ptr<const SensitiveLexicon>(); };
        auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), s);
        page->resize(420, 760);
        page->show();
        waitLoaded(page->state());
        snacks = std::make_unique<QSignalSpy>(&page->state(), &ChatPageState::snack);
        return page;
    }
    // Null when the page has no composer area or the area holds no phone composer, so tests assert
    // on the result before they use it.
    static PhoneChatComposer *phoneOf(ChatPage &page)
    {
        return page.composerArea() ? page.composerArea()->phoneComposer() : nullptr;
    }
    // Searches the whole widget tree by object name and gives null for an unknown one. Renaming a
    // button in the composer therefore breaks these tests at run time, not at compile time.
    static QAbstractButton *button(ChatPage &page, const char *key)
    {
        return page.findChild<QAbstractButton *>(QString::fromLatin1(key));
    }
    // Sends a press without a release. sendEvent() delivers synchronously and doesn't take
    // ownership, so the event can live on the stack and the field needs no keyboard focus.
    static void typeKey(QWidget *field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(field, &press);
    }
    // Typed as an input method would: key presses that carry the text.
    static void typeText(QWidget *field, const QString &text)
    {
        // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two separate
        // halves; text with emoji is set through setText() instead.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
    }
    // Reads the first argument of each recorded snack, in the order of emission. Needs a prior
    // openPhone(), since the spy is null until then.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }

    std::unique_ptr<QSignalSpy> snacks;
};

TEST_F(PhoneComposerTest, TheDesktopShellKeepsItsComposerAndEveryOtherPageGetsThePhoneOne)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto phone = openPhone(personRow());
    ASSERT_NE(phoneOf(*phone), nullptr);
    EXPECT_EQ(phone->composerArea()->composer(), nullptr);
    // Lets the running pull finish before the page, a local, is destroyed at the end of the test.
    EXPECT_TRUE(spinUntil([&] { return !phone->state().pulling(); }));
}

// With an empty field plus is shown and send is hidden; the first character swaps them. The second
// half sets long texts and then tries to send the one that is over the limit.
TEST_F(PhoneComposerTest, TypingTurnsPlusIntoSendAndTheCounterTurnsRedAboveTheLimit)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto page = openPhone(personRow());
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    QAbstractButton *plus = button(*page, "chatComposerPlus");
    QAbstractButton *send = button(*page, "chatComposerSend");
    ASSERT_TRUE(plus && send);
    EXPECT_TRUE(plus->isVisible());
    EXPECT_FALSE(send->isVisible());
    EXPECT_FALSE(composer->counter()->isVisible());

    typeText(composer->field(), QStringLiteral("好"));
    EXPECT_FALSE(plus->isVisible());
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(send->text(), QStringLiteral("发送"));
    EXPECT_EQ(page->state().input(), QStringLiteral("好")) << "the page follows the field";

    // The limit is inclusive: 5000 units keep the normal colour. 4999 letters and one emoji look
    // like 5000 characters but count 4999 + 2 = 5001, which turns the counter red.
    struct Case
    {
        QString text;
        QString counter;
        bool red;
    };
    // UTF-16 units: a character outside the basic plane counts two.
    const Case cases[] = {{QString(5000, QLatin1Char('a')), QStringLiteral("5000/5000"), false},
                          {QString(4999, QLatin1Char('a')) + QStringLiteral("😀"), QStringLiteral("5001/5000"), true}};
    // Taken from the same theme that openPhone() gives the page, so the comparison follows a
    // change of the theme's colours.
    const QColor danger = ovixSnowTheme().colours().danger;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter.toStdString());
        // Replaces the whole text at once, so the second case doesn't add to the first. The 5001
        // units it leaves behind are what Return tries to send below.
        composer->setText(c.text);
        EXPECT_EQ(composer->counter()->text(), c.counter);
        EXPECT_EQ(composer->counter()->palette().color(QPalette::WindowText) == danger, c.red);
    }
    // The send road refuses what is over the limit.
    typeKey(composer->field(), Qt::Key_Return);
    // Gives a send that was merely queued the chance to go out; without this turn a count of 0
    // could just mean that it had not started.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kPhonePost), 0);
    EXPECT_EQ(composer->text().size(), 5001) << "a refused text stays in the field";
    EXPECT_FALSE(snackTexts().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

// Both ways of sending are blocked offline, but each gives its own message: the button explains
// the offline mode, while Return repeats the short placeholder text.
TEST_F(PhoneComposerTest, WithSendingHeldTheButtonAndTheKeyboardSayDifferentThings)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto page = openPhone(personRow(), true);
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->field()->placeholderText(), QStringLiteral("当前无网络"));
    auto *offline = page->findChild<QLabel *>(QStringLiteral("chatOfflineHint"));
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->isVisible());
    composer->setText(QStringLiteral("在吗"));
    button(*page, "chatComposerSend")->click();
    typeKey(composer->field(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Compares the complete list, so it also fixes the order, button first and then key, and that
    // each attempt gives exactly one snack.
    EXPECT_EQ(snackTexts(), (QStringList{QStringLiteral("离线模式 · 正在显示本机会话，发送需要联网"), QStringLiteral("当前无网络")}));
    EXPECT_EQ(server.count(kPhonePost), 0);
    EXPECT_EQ(composer->text(), QStringLiteral("在吗"));
}

// Back out of a chat while its text is on the way: the answer, whichever it is, lands on a page
// that is gone and must touch nothing of it (sanitizer build).
TEST_F(PhoneComposerTest, APageLeftWhileItsTextIsSentIsNotTouchedByTheAnswer)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    // The post is left hanging until answerHeld() is called, which lets the test choose the moment
    // of the answer.
    server.on(kPhonePost, FakeReply::never());
    // One success and one server error, because the two may resume along different paths after the
    // page is gone.
    const FakeReply answers[] = {FakeReply::ok(chatItem(31, QStringLiteral("c-gone"), QStringLiteral("路上"), 1)),
                                 FakeReply::json(500, R"({"error":"boom"})")};
    for (const FakeReply &answer : answers) {
        SCOPED_TRACE(answer.status);
        // The server and its counts are shared by both rounds, so each round waits for one more
        // post than it started with, not for a fixed total.
        const int posts = server.count(kPhonePost);
        auto page = openPhone(personRow());
        PhoneChatComposer *composer = phoneOf(*page);
        ASSERT_NE(composer, nullptr);
        typeText(composer->field(), QStringLiteral("路上"));
        typeKey(composer->field(), Qt::Key_Return);
        // The request has to be on its way before the page is destroyed; otherwise no answer would
        // be pending and the test would prove nothing.
        ASSERT_TRUE(spinUntil([&] { return server.count(kPhonePost) == posts + 1; }));
        EXPECT_TRUE(composer->text().isEmpty()) << "the text left the field when it went";
        // The order matters: the spy watches the page's state and goes first, then the page, and
        // only then does the held answer arrive.
        snacks.reset();
        page.reset();
        server.answerHeld(answer);
    }
    // The chat opened again after the answers: its load follows them over the same server.
    auto again = openPhone(personRow());
    // Extra turns let late continuations of the two answered requests run while the new page is
    // alive.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_NE(phoneOf(*again), nullptr);
}

TEST_F(PhoneComposerTest, PanelsAndVoiceModeCloseEachOther)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto page = openPhone(personRow());
    ChatPageState &state = page->state();
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    // Looked up afresh at each use, so the panel need not exist before it is first opened.
    auto emojiPanel = [&] { return page->findChild<QWidget *>(QStringLiteral("chatEmojiPanel")); };

    button(*page, "chatComposerEmoji")->click();
    ASSERT_TRUE(state.emojiOpen());
    ASSERT_NE(emojiPanel(), nullptr);
    EXPECT_TRUE(emojiPanel()->isVisible());
    EXPECT_TRUE(composer->field()->isReadOnly());

    // Attach closes the emoji panel at once and opens on the next frame.
    button(*page, "chatComposerPlus")->click();
    EXPECT_FALSE(state.emojiOpen());
    ASSERT_TRUE(spinUntil([&] { return state.attachOpen(); }));
    EXPECT_TRUE(composer->attachPanel()->isVisible());
    EXPECT_FALSE(emojiPanel()->isVisible());
    for (const char *key : {"chatAttachImage", "chatAttachVideo", "chatAttachLocation", "chatAttachFile",
                            "chatAttachOriginal", "chatAttachPhrase"})
        EXPECT_NE(composer->attachPanel()->findChild<QAbstractButton *>(QString::fromLatin1(key)), nullptr) << key;

    // A tap in the field closes both.
    state.toggleEmojiPanel();
    // The press goes to the viewport, because a QPlainTextEdit is a scroll area and receives its
    // mouse events there.
    QTest::mousePress(composer->field()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(state.emojiOpen());
    EXPECT_FALSE(state.attachOpen());

    // Voice mode closes the emoji panel; a transcription comes back to the keyboard with its text.
    state.toggleEmojiPanel();
    button(*page, "chatComposerVoice")->click();
    EXPECT_TRUE(state.voiceMode());
    EXPECT_FALSE(state.emojiOpen());
    ASSERT_NE(composer->holdToTalk(), nullptr);
    EXPECT_TRUE(composer->holdToTalk()->isVisible());
    EXPECT_FALSE(composer->field()->isVisible());
    const PressvoiceSettings &voice = composer->holdToTalk()->settings();
    EXPECT_EQ(voice.tick, std::chrono::seconds(1));
    EXPECT_EQ(voice.maxDuration, std::chrono::seconds(60));
    EXPECT_EQ(voice.transcribeLimit, std::chrono::seconds(30));
    // Both callbacks are invoked by hand below, so they must be set; this plays a finished
    // transcription without recording anything.
    ASSERT_TRUE(voice.replaceComposerText && voice.transcribed);
    // The text is put in first, while voice mode is still on; the next call then brings the
    // keyboard back, and the field must already show it.
    voice.replaceComposerText(QStringLiteral("明天见"));
    // Called on a temporary copy, which keeps the callback alive until the statement ends, even if
    // leaving voice mode discards the widget that the reference points into.
    PressvoiceSettings(voice).transcribed(QStringLiteral("明天见"));
    EXPECT_FALSE(state.voiceMode());
    EXPECT_TRUE(composer->field()->isVisible());
    EXPECT_EQ(composer->text(), QStringLiteral("明天见"));
    EXPECT_EQ(state.input(), QStringLiteral("明天见"));
    EXPECT_TRUE(spinUntil([&] { return !state.pulling(); }));
}

// The phone's hold-to-talk takes the same road as the desktop's: without a microphone a press
// says none was found and closes with 知道了.
TEST_F(PhoneComposerTest, HoldToTalkWithoutAMicrophoneSaysNoneWasFound)
{
    // Stays in scope for the whole test and is set up before the page, so the press below finds no
    // microphone.
    const NoMicrophone noMicrophone;
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto page = openPhone(personRow());
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    button(*page, "chatComposerVoice")->click();
    ASSERT_NE(composer->holdToTalk(), nullptr);
    QWidget *hold = composer->holdToTalk()->button();
    ASSERT_TRUE(hold->isVisible());
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    QWidget *prompt = nullptr;
    // The prompt appears some time after the press and is looked for from the window down, since
    // it need not be a child of the page.
    ASSERT_TRUE(spinUntil([&] {
        prompt = page->window()->findChild<QWidget *>(QStringLiteral("micMissing"));
        return prompt != nullptr;
    }));
    // Released only once the prompt is up, so the hold ends after its start has failed; the
    // controller must still be idle afterwards.
    QTest::mouseRelease(hold, Qt::LeftButton, {}, hold->rect().center());
    QStringList texts;
    for (const QLabel *label : prompt->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("没有找到麦克风"))) << texts.join(u'|').toStdString();
    // Only visible buttons with a caption are collected, so 去设置 must not be offered, though a
    // hidden button would not count.
    QStringList actions;
    for (const QAbstractButton *action : prompt->findChildren<QAbstractButton *>())
        if (action->isVisible() && !action->text().isEmpty())
            actions.append(action->text());
    EXPECT_TRUE(actions.contains(QStringLiteral("知道了"))) << actions.join(u'|').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("去设置")));
    ASSERT_NE(composer->holdToTalk()->settings().controller, nullptr);
    EXPECT_EQ(composer->holdToTalk()->settings().controller->state(), PressvoiceState::idle);
    EXPECT_EQ(server.count(kPhonePost), 0);
}

TEST_F(PhoneComposerTest, EscapeClosesTheMentionListAndKeepsTheText)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"boss",)"
                            R"("members":[{"accid":"ov1","role":"member"},{"accid":"boss","role":"owner"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    auto page = openPhone(teamRow());
    // Typing waits until the team has arrived, because the list offers its members.
    ASSERT_TRUE(spinUntil([&] { return page->state().team().has_value(); }));
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    auto *mentions = page->findChild<QWidget *>(QStringLiteral("chatMentionList"));
    ASSERT_NE(mentions, nullptr);
    // The @ at the end of the text opens the list. Escape must close only the list and leave the @
    // where it is.
    typeText(composer->field(), QStringLiteral("你好 @"));
    ASSERT_TRUE(mentions->isVisible());
    typeKey(composer->field(), Qt::Key_Escape);
    EXPECT_FALSE(mentions->isVisible());
    EXPECT_EQ(composer->text(), QStringLiteral("你好 @"));
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

TEST_F(PhoneComposerTest, AMutedTeamAnswersVoiceAttachAndPhrasesWithTheLockedHint)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    // The reply with chat_banned_mode 3 makes the page report outgoingBlocked(). The actions below
    // wait for that, since before it arrives they would not be refused.
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"boss","chat_banned_mode":3,)"
                            R"("members":[{"accid":"ov1","role":"member"},{"accid":"boss","role":"owner"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    auto page = openPhone(teamRow());
    ChatPageState &state = page->state();
    ASSERT_TRUE(spinUntil([&] { return state.outgoingBlocked(); }));
    state.toggleVoiceMode();
    state.toggleAttachPanel();
    state.openCommonPhrases();
    // The attach panel opens a frame late, so one turn must pass before its staying closed means
    // anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.voiceMode());
    EXPECT_FALSE(state.attachOpen());
    const QStringList texts = snackTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_FALSE(texts.first().isEmpty());
    // Exactly three snacks, all equal to the first: each action is refused with the same hint,
    // whatever its wording.
    EXPECT_EQ(texts.count(texts.first()), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(spinUntil([&] { return !state.pulling(); }));
}

// Opens no page; a bare widget stands for the composer's field. The policy has to be NoFocus while
// the pushed task runs and return to its former value on both ways out, result and exception.
TEST_F(PhoneComposerTest, APushedPickerGivesTheFieldItsFocusPolicyBackAlsoWhenItFails)
{
    QWidget field;
    field.setFocusPolicy(Qt::StrongFocus);
    QPointer<QWidget> guarded(&field);
    Qt::FocusPolicy during = Qt::StrongFocus;
    const QStringList picked = runTask(pushWithoutRestoringFocus<QStringList>(guarded, [&]() -> QCoro::Task<QStringList> {
        during = field.focusPolicy();
        co_return QStringList{QStringLiteral("p1")};
    }));
    EXPECT_EQ(picked, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(during, Qt::NoFocus);
    EXPECT_EQ(field.focusPolicy(), Qt::StrongFocus);

    // The unreachable co_return makes the lambda a coroutine. Without it the exception would be
    // thrown by the call itself, not carried by the task that is awaited.
    EXPECT_THROW(runTask(pushWithoutRestoringFocus<QStringList>(guarded, []() -> QCoro::Task<QStringList> {
                     throw std::runtime_error("picker failed");
                     co_return QStringList();
                 })),
                 std::runtime_error);
    EXPECT_EQ(field.focusPolicy(), Qt::StrongFocus);
}

TEST_F(PhoneComposerTest, ScreensOfTheComposerItsPanelsAndVoiceMode)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "晚上一起吃饭吗", 1)}, false)));
    auto page = openPhone(personRow());
    ChatPageState &state = page->state();
    PhoneChatComposer *composer = phoneOf(*page);
    ASSERT_NE(composer, nullptr);
    composer->setText(QStringLiteral("好的，七点见"));
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("phone_composer_text.png")));
    composer->setText(QString());
    state.toggleAttachPanel();
    ASSERT_TRUE(spinUntil([&] { return state.attachOpen(); }));
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("phone_composer_attach.png")));
    // Switches panels without closing the one before, relying on the state to close it, so each
    // shot should show a single panel.
    state.toggleEmojiPanel();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("phone_composer_emoji.png")));
    state.toggleVoiceMode();
    // The layout settles on the next turn of the loop, as it does before the window paints.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("phone_composer_voice.png")));
    EXPECT_TRUE(spinUntil([&] { return !state.pulling(); }));
}

} // namespace
} // namespace orvane::test
