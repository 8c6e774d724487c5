/*
 * Tests the desktop composer from its rules up to the widget. The rule tests call plain functions
 * for payload, composition, mentions and draft limits. The widget tests put a composer in a window
 * with a small host in place of the chat page: the host holds the draft, hands it over through
 * feed(), and the composer reports back through callbacks that change the host's fields or count
 * calls. Keys and input method events go straight to the text field, and time moves by hand, so
 * delays can be checked exactly. The last test pastes large bitmaps, which are converted on the
 * thread pool.
 */
#include "ui/theme/app_colors.h"
#include "shot_font.h"
#include "chat/composer/dsk_composer.h"
#include "chat/composer/dsk_composer_parts.h"
#include "chat/composer/dsk_composer_rules.h"
#include "chat/composer/clipboard_bmp_png.h"
#include "chat/composer/win_chat_composer.h"
#include "manual_time.h"
#include "shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

QByteArray pngBytes(int seed = 0)
{
    QImage image(24, 24, QImage::Format_RGB32);
    // The hue moves on by 47 degrees a seed and wraps at 360: seed 1 gives 47, seed 8 gives 376 -
    // 360 = 16.
    image.fill(QColor::fromHsv((seed * 47) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

WinComposerImage pastedPng(int seed)
{
    const QString name = QStringLiteral("paste-%1.png").arg(seed);
    const QByteArray bytes = pngBytes(seed);
    // Plain pictures of one size can encode to equally many bytes, so it is the seed in the name
    // that keeps the ids apart.
    return {winComposerImageId(bytes.size(), QString(), name), bytes, name, QString(), 0};
}

TeamMemberInfo member(int i)
{
    TeamMemberInfo info;
    info.accid = QStringLiteral("u%1").arg(i);
    info.nickname = QStringLiteral("成员%1").arg(i);
    return info;
}

// Consecutive members starting at a number: members(5, 1) gives u1 to u5, which shares four people
// with members(5) and still counts as a different list.
QList<TeamMemberInfo> members(int count, int from = 0)
{
    QList<TeamMemberInfo> list;
    for (int i = from; i < from + count; ++i)
        list.append(member(i));
    return list;
}

TEST(ChatComposerRules, PayloadImeAndCounter)
{
    EXPECT_FALSE(winComposerHasPayload(0, 0, QStringLiteral(" \n\t ")));
    EXPECT_TRUE(winComposerHasPayload(1, 0, QString())) << "one draft file alone can be sent";
    EXPECT_TRUE(winComposerHasPayload(0, 1, QStringLiteral("  ")));
    EXPECT_TRUE(winComposerHasPayload(0, 0, QStringLiteral(" a ")));

    // Instants count microseconds, so the 150 ms grace is 150,000 here.
    const Instant now = 1'000'000;
    EXPECT_TRUE(winComposerImeActive(true, std::nullopt, now));
    EXPECT_TRUE(winComposerImeActive(false, now + 1, now));
    EXPECT_FALSE(winComposerImeActive(false, now, now)) << "the grace ends at its instant";
    EXPECT_FALSE(winComposerImeActive(false, std::nullopt, now));

    // A composition and its grace: the change that ends it starts the 150 ms grace, a field
    // that never composed has none.
    ComposerComposition composition;
    // Nothing was being composed before, so a length of zero ends nothing and starts no grace.
    composition.note(0, now);
    EXPECT_FALSE(composition.active(now));
    EXPECT_EQ(composition.graceLeft(now), std::nullopt);
    composition.note(3, now);
    EXPECT_TRUE(composition.active(now + 500'000)) << "composing lasts until it ends";
    EXPECT_EQ(composition.preeditLength, 3);
    // The composition ends at now + 1,000,000, so the grace covers everything up to 1,149,999 and
    // is over at 1,150,000.
    composition.note(0, now + 1'000'000);
    EXPECT_TRUE(composition.active(now + 1'149'999));
    EXPECT_FALSE(composition.active(now + 1'150'000));
    // 50 ms remain, but 51 are given, so a timer set to this value fires after the grace and not
    // while it still holds.
    EXPECT_EQ(composition.graceLeft(now + 1'100'000), std::chrono::milliseconds(51));
    EXPECT_EQ(composition.graceLeft(now + 1'150'000), std::nullopt);

    EXPECT_EQ(dskComposerCounterText(12, 5000), QStringLiteral("12/5000"));
    // The limit itself is still fine; the warning starts one character above it.
    EXPECT_FALSE(dskComposerCounterWarns(5000));
    EXPECT_TRUE(dskComposerCounterWarns(5001));
}

TEST(ChatComposerRules, MentionHighlightUpkeep)
{
    EXPECT_EQ(dskMentionIndexAfter(3, members(5), members(5)), 3) << "same members keep the row";
    EXPECT_EQ(dskMentionIndexAfter(3, members(5), members(5, 1)), 0) << "other members start over";
    EXPECT_EQ(dskMentionIndexAfter(7, members(12), members(12)), 7);
    // Twelve members match but eight rows are shown, so row 9 is pulled back to 7, the last one
    // visible.
    EXPECT_EQ(dskMentionIndexAfter(9, members(12), members(12)), 7) << "kept inside the eight rows";
    // An empty list and a negative row both give 0, so the index can be used again as soon as
    // there are rows.
    EXPECT_EQ(dskMentionIndexAfter(2, members(3), {}), 0);
    EXPECT_EQ(dskMentionIndexAfter(-1, members(3), members(3)), 0);
    EXPECT_EQ(dskVisibleMentions(members(12)).size(), 8);
}

TEST(ChatComposerRules, KeyboardSendLeftover)
{
    const QString sent = QStringLiteral("hi");
    // A leftover is the sent text plus a single line break, or a line break on its own in a field
    // that was already emptied. Anything else is the user's own text and must not be trimmed.
    EXPECT_TRUE(dskKeyboardSendLeftover(sent, QStringLiteral("hi\n")));
    EXPECT_TRUE(dskKeyboardSendLeftover(sent, QStringLiteral("hi\r")));
    EXPECT_TRUE(dskKeyboardSendLeftover(sent, QStringLiteral("\n")));
    EXPECT_FALSE(dskKeyboardSendLeftover(sent, QString())) << "a successful send empties the field";
    EXPECT_FALSE(dskKeyboardSendLeftover(sent, QStringLiteral("hi\n\n")));
    EXPECT_FALSE(dskKeyboardSendLeftover(sent, QStringLiteral("hix\n"))) << "the user typed on";
}

TEST(ChatComposerRules, AddingImagesToTheDraft)
{
    QList<WinComposerImage> draft;
    for (int i = 0; i < 7; ++i)
        draft.append(pastedPng(i));
    QList<WinComposerImage> pasted;
    for (int i = 10; i < 15; ++i)
        pasted.append(pastedPng(i));
    // Seven are in the draft and nine is the limit, so the first two of the five pasted ones are
    // taken, in their order, and the rest are dropped with a notice.
    const DskDraftImagesAdded added = addDskDraftImages(draft, pasted);
    ASSERT_EQ(added.images.size(), 9);
    EXPECT_EQ(added.images[7].id, pasted[0].id);
    EXPECT_EQ(added.images[8].id, pasted[1].id);
    EXPECT_EQ(added.notice, QStringLiteral("最多添加 9 张图片"));

    const WinComposerImage junk{QStringLiteral("j"), QByteArray("not an image"), QStringLiteral("j.png"), {}, 0};
    const DskDraftImagesAdded unreadable = addDskDraftImages(draft, {junk});
    // The draft comes back unchanged, so a host can assign the result without checking for
    // failure.
    EXPECT_EQ(unreadable.images, draft);
    EXPECT_EQ(unreadable.notice, QStringLiteral("无法读取图片"));

    const DskDraftImagesAdded fits = addDskDraftImages({}, {pastedPng(1), junk});
    EXPECT_EQ(fits.images.size(), 1);
    EXPECT_FALSE(fits.notice) << "the unreadable one is skipped quietly when another was readable";
}

// The composer in a window, fed like the chat page feeds it: a small host that keeps the draft.
class ChatComposerControl : public ::testing::Test
{
protected:
    // The inputs are fed before the window is shown, and the focus is set after it, because a
    // hidden field cannot take the focus for the key events.
    void SetUp() override
    {
        window.resize(640, 360);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        // One manual clock is passed for both time arguments, so that the time the composer reads
        // and the delays it waits for move together. The layout hands the widget to the window,
        // which deletes it.
        composer = new DskChatComposer(SkinPalette::snow(), time, time);
        column->addWidget(composer);
        feed();
        window.show();
        QCoreApplication::processEvents();
        field()->setFocus();
    }

    // The clipboard outlives a test, and text left in it would be pasted by the next one.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // Builds the whole input set from the fields below. Fields such as images, kind or busy are
    // copied, so a test that changes one must call this again before the composer sees it.
    void feed()
    {
        DskComposerInputs in;
        in.images = images;
        in.files = files;
        in.onSend = [this] {
            // Counted before the hook runs, so a send is recorded whatever onSend then does to the
            // field.
            ++sends;
            if (onSend)
                onSend();
        };
        // Merely noted: the image stays in the draft until a test removes it.
        in.onRemoveImage = [this](const QString &id) { removed.append(id); };
        in.onPasteImages = [this](const QList<WinComposerImage> &pasted) {
            const DskDraftImagesAdded added = addDskDraftImages(images, pasted);
            images = added.images;
            notice = added.notice;
            // Feeds the composer from inside its own callback, as a page that reacts to a paste
            // does, so setInputs() has to cope with being called there.
            feed();
        };
        in.kind = kind;
        in.busy = busy;
        in.sendHeld = sendHeld;
        // Read at the moment of the paste, so tests can change clipboardImages without another
        // feed().
        in.readClipboardImages = [this] { return clipboardImages; };
        in.mentionCandidates = candidates;
        // The candidates are left alone, so the list stays open after a pick and a test can go on
        // moving through it.
        in.onPickMention = [this](const TeamMemberInfo &picked) { this->picked.append(picked.accid); };
        in.onDismissMentions = [this] {
            ++dismissals;
            candidates.clear();
            feed();
        };
        // A member without a nickname is shown by accid.
        in.mentionLabel = [](const TeamMemberInfo &m) { return m.nickname.value_or(m.accid); };
        composer->setInputs(in);
    }

    QPlainTextEdit *field() const { return composer->field(); }
    QLabel *counter() const { return composer->findChild<QLabel *>(QStringLiteral("dskComposerCount")); }
    QWidget *keyed(const QString &key) const { return composer->findChild<QWidget *>(key); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(field(), key, modifiers); }
    // The chord that sends with the brand's setting, and the one that breaks the line.
    static Qt::KeyboardModifiers sendChord() { return composerSendsOnEnter() ? Qt::NoModifier : Qt::ShiftModifier; }
    // The mirror of sendChord(), so that the tests hold for either setting of the brand.
    static Qt::KeyboardModifiers newlineChord() { return composerSendsOnEnter() ? Qt::ShiftModifier : Qt::NoModifier; }

    // Sends text that is still being composed: the field displays it, but it is not yet part of
    // the document.
    void compose(const QString &preedit)
    {
        QInputMethodEvent event(preedit, {});
        QCoreApplication::sendEvent(field(), &event);
    }
    void commit(const QString &text)
    {
        // A default event has no composing text, so this both ends the composition and inserts the
        // committed string.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(field(), &event);
    }

    // Declared before the window and so destroyed after it, since the composer inside the window
    // is given this clock.
    ManualTime time;
    QWidget window;
    DskChatComposer *composer = nullptr;
    QList<WinComposerImage> images;
    QList<WinComposerFile> files;
    QList<WinComposerImage> clipboardImages;
    QList<TeamMemberInfo> candidates;
    WinComposerKind kind = WinComposerKind::richeditor;
    bool busy = false;
    bool sendHeld = false;
    int sends = 0;
    int dismissals = 0;
    QStringList picked;
    QStringList removed;
    std::optional<QString> notice;
    std::function<void()> onSend;
};

TEST_F(ChatComposerControl, SendChordSendsAndTheOtherEnterBreaksTheLine)
{
    composer->setText(QStringLiteral("hello"));
    press(Qt::Key_Return, newlineChord());
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(composer->text(), QStringLiteral("hello\n"));
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 1);
    // The count stays at 1 with either brand setting, as this chord belongs to neither of the two
    // helpers.
    press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sends, 1) << "Ctrl+Shift+Enter only breaks the line";

    composer->setText(QStringLiteral("   "));
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 1) << "blank text cannot be sent";
    EXPECT_EQ(composer->text(), QStringLiteral("   ")) << "and the chord is swallowed";
}

TEST_F(ChatComposerControl, EnterDuringOrRightAfterACompositionNeverSends)
{
    composer->setText(QStringLiteral("ok "));
    int changes = 0;
    QObject::connect(composer, &DskChatComposer::inputChanged, [&changes] { ++changes; });
    compose(QStringLiteral("ni"));
    EXPECT_TRUE(composer->imeActive());
    // The text "ok " has 3 characters and the composed "ni" has 2, so the range runs from 3 to 5.
    EXPECT_EQ(composer->composingRange(), qMakePair(3, 5)) << "what a mention picker is told";
    EXPECT_GT(changes, 0);
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 0) << "the Enter belongs to the input method";

    commit(QStringLiteral("你"));
    EXPECT_TRUE(composer->text().endsWith(QStringLiteral("你")));
    // The pair of -1 stands for no composition at all.
    EXPECT_EQ(composer->composingRange(), qMakePair(-1, -1));
    // 100 ms lie inside the 150 ms grace; the 60 added further down make 160 and pass its end.
    time.advance(100ms);
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 0) << "within 150 ms of the last composing change";
    EXPECT_FALSE(keyed(QStringLiteral("dskComposerSend"))->isEnabled());

    time.advance(60ms);
    // No event reaches the field in between, so the button has to be enabled by the composer's own
    // timer.
    EXPECT_TRUE(keyed(QStringLiteral("dskComposerSend"))->isEnabled()) << "the button follows once the grace passed";
    // Set afresh, so that the last send does not depend on what the held back Enter did to the
    // field.
    composer->setText(QStringLiteral("ok 你"));
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 1);
}

TEST_F(ChatComposerControl, MentionListPicksWrapsAndStartsOver)
{
    candidates = members(12);
    feed();
    auto *list = keyed(QStringLiteral("chatAtList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_LE(list->height(), 180);
    // The rows count from u0, so u7 is the eighth and u8 the first one left out.
    EXPECT_NE(keyed(QStringLiteral("chatAtMember-u7")), nullptr);
    EXPECT_EQ(keyed(QStringLiteral("chatAtMember-u8")), nullptr) << "never more than eight rows";

    composer->setText(QStringLiteral("@"));
    press(Qt::Key_Up);
    EXPECT_EQ(composer->mentionIndex(), 7) << "up from the first wraps to the last";
    auto *active = composer->findChild<QLabel *>(QStringLiteral("chatAtActive"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->text(), QStringLiteral("成员7"));
    press(Qt::Key_Return);
    // The host keeps its candidates after a pick, so the list stays at row 7 and the next Down can
    // show the wrap to 0.
    EXPECT_EQ(picked, QStringList{QStringLiteral("u7")});
    EXPECT_EQ(sends, 0) << "Enter picks instead of sending";
    press(Qt::Key_Down);
    EXPECT_EQ(composer->mentionIndex(), 0) << "down from the eighth row wraps to the first";

    // Moves to row 1 first; from row 0 the return to the first row could not be told from doing
    // nothing.
    press(Qt::Key_Down);
    // These are u20 to u23, none of whom was in the list before.
    candidates = members(4, 20);
    feed();
    EXPECT_EQ(composer->mentionIndex(), 0) << "other members: back to the first row";

    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(picked.size(), 1) << "Shift+Enter goes to the key policy";
    // Where plain Enter sends, Shift+Enter breaks the line and the count stays 0; with the other
    // setting it is the chord that sends.
    EXPECT_EQ(sends, composerSendsOnEnter() ? 0 : 1);

    press(Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    // Escape calls the host, which clears the candidates and feeds again; the empty list is what
    // hides the widget.
    EXPECT_FALSE(list->isVisible());
}

TEST_F(ChatComposerControl, CtrlVPastesImagesIntoTheDraftOrTextOverTheSelection)
{
    composer->setText(QStringLiteral("hello world"));
    clipboardImages = {pastedPng(1)};
    // Text and picture are both on offer, which shows that the picture wins in this kind of
    // composer.
    QGuiApplication::clipboard()->setText(QStringLiteral("ignored"));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(images.size(), 1) << "the image went to the draft";
    EXPECT_EQ(composer->text(), QStringLiteral("hello world")) << "and no text was inserted";
    EXPECT_NE(keyed(QStringLiteral("dskDraftImage-paste-1.png")), nullptr);

    clipboardImages.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("there"));
    QTextCursor cursor = field()->textCursor();
    // Positions 6 to 11 select "world". The pasted "there" is also five characters long, so the
    // cursor ends at 11 again.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    field()->setTextCursor(cursor);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(composer->text(), QStringLiteral("hello there"));
    EXPECT_EQ(field()->textCursor().position(), 11);
    EXPECT_EQ(images.size(), 1);

    // The clipboard still holds "there", so a paste here would have shown up in the text.
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(composer->text(), QStringLiteral("hello there")) << "Ctrl+Shift+V is no paste of ours";
}

TEST_F(ChatComposerControl, SimpleKindPastesTextEvenWithAnImage)
{
    kind = WinComposerKind::simple;
    feed();
    clipboardImages = {pastedPng(1)};
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(images.isEmpty());
    EXPECT_EQ(composer->text(), QStringLiteral("text"));
    EXPECT_FALSE(keyed(QStringLiteral("dskComposerImage"))->isVisible()) << "no image tool without images";
}

TEST_F(ChatComposerControl, SevenPlusFivePastedImagesAddsTwoWithANotice)
{
    for (int i = 0; i < 7; ++i)
        images.append(pastedPng(i));
    feed();
    for (int i = 10; i < 15; ++i)
        clipboardImages.append(pastedPng(i));
    // The same seven and five as in the rule test, this time through the key, the host's callback
    // and the strip.
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(images.size(), 9);
    EXPECT_EQ(notice, QStringLiteral("最多添加 9 张图片"));
    EXPECT_EQ(keyed(QStringLiteral("dskComposerThumbs"))->findChildren<DskThumb *>().size(), 9);
}

TEST_F(ChatComposerControl, CounterTurnsRedAbove5000)
{
    EXPECT_FALSE(counter()->isVisible()) << "hidden for an empty field";
    composer->setText(QString(5000, QLatin1Char('a')));
    EXPECT_TRUE(counter()->isVisible());
    EXPECT_EQ(counter()->text(), QStringLiteral("5000/5000"));
    // At exactly 5000 the counter still has its quiet colour; the next character brings the danger
    // colour.
    EXPECT_EQ(counter()->palette().color(QPalette::WindowText), SkinPalette::snow().textSecondary);
    composer->setText(QString(5001, QLatin1Char('a')));
    EXPECT_EQ(counter()->text(), QStringLiteral("5001/5000"));
    EXPECT_EQ(counter()->palette().color(QPalette::WindowText), SkinPalette::snow().danger);
}

TEST_F(ChatComposerControl, KeyboardSendTrimsTheLeftoverEnterBack)
{
    // A send that keeps the text (a refusal) while the Enter still reached the field.
    onSend = [this] { field()->textCursor().insertText(QStringLiteral("\n")); };
    composer->setText(QStringLiteral("kept"));
    press(Qt::Key_Return, sendChord());
    // The line break is still there right after the key: the trimming is put off until the key
    // event has been dealt with, and the next pass of the event loop does it.
    EXPECT_EQ(composer->text(), QStringLiteral("kept\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->text(), QStringLiteral("kept"));
    // The cursor goes back to the end of the four characters, not to the start of the text.
    EXPECT_EQ(field()->textCursor().position(), 4);

    // A send that went through empties the field, which stays empty.
    onSend = [this] { composer->setText(QString()); };
    press(Qt::Key_Return, sendChord());
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->text(), QString());
    EXPECT_EQ(sends, 2);
}

TEST_F(ChatComposerControl, BusyAndHeldStopSendingButNotTheEmojiTool)
{
    // A draft file makes the message sendable without text, so a disabled button further down can
    // come only from the busy or held flag.
    files.append({QStringLiteral("f1"), QStringLiteral("a.pdf"), QStringLiteral("/tmp/a.pdf"), 2048});
    feed();
    auto *send = keyed(QStringLiteral("dskComposerSend"));
    EXPECT_TRUE(send->isEnabled()) << "one draft file and no text can be sent";
    busy = true;
    feed();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(keyed(QStringLiteral("dskComposerImage"))->isEnabled());
    EXPECT_FALSE(keyed(QStringLiteral("dskComposerFile"))->isEnabled());
    EXPECT_TRUE(keyed(QStringLiteral("dskComposerEmoji"))->isEnabled());
    // The key has to be refused on its own account, as it does not go through the disabled button.
    press(Qt::Key_Return, sendChord());
    EXPECT_EQ(sends, 0);
    busy = false;
    // Held is tried with busy switched off, to show that either flag alone is enough.
    sendHeld = true;
    feed();
    EXPECT_FALSE(send->isEnabled());
    sendHeld = false;
    feed();
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(sends, 1);
}

TEST_F(ChatComposerControl, DraftStripShowsImagesThenFilesWithRemoveButtons)
{
    images = {pastedPng(1)};
    files = {{QStringLiteral("f1"), QStringLiteral("report.pdf"), QStringLiteral("/tmp/report.pdf"), 1536}};
    feed();
    auto *strip = qobject_cast<QScrollArea *>(keyed(QStringLiteral("dskComposerThumbs")));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->height(), 76);
    auto *chip = keyed(QStringLiteral("draftFile-report.pdf"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->size(), QSize(156, 64));
    auto *thumb = keyed(QStringLiteral("dskDraftImage-paste-1.png"));
    ASSERT_NE(thumb, nullptr);
    // Both positions are mapped to the strip, so they can be compared even if the widgets have
    // different parents.
    EXPECT_LT(thumb->mapTo(strip, QPoint()).x(), chip->mapTo(strip, QPoint()).x()) << "images first";
    // The remove button is named after the image id, while the thumbnail is named after the file
    // name.
    QTest::mouseClick(keyed(QStringLiteral("dskComposerRemove-") + images[0].id), Qt::LeftButton);
    EXPECT_EQ(removed, QStringList{images[0].id});

    // The host does not act on a removal, so the draft is emptied by hand to see the strip
    // disappear.
    images.clear();
    files.clear();
    feed();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(ChatComposerControl, EmojiToolCarriesThePopoverAnchorAndFollowsThePage)
{
    int toggles = 0;
    int taps = 0;
    // Starts from the inputs already set, so the host's other callbacks stay in place.
    DskComposerInputs in = composer->inputs();
    in.emojiAnchorKey = QStringLiteral("composerFieldKey");
    in.onToggleEmoji = [&toggles] { ++toggles; };
    in.onFieldTap = [&taps] { ++taps; };
    composer->setInputs(in);
    auto *anchor = keyed(QStringLiteral("composerFieldKey"));
    ASSERT_NE(anchor, nullptr);
    auto *tool = qobject_cast<QAbstractButton *>(keyed(QStringLiteral("dskComposerEmoji")));
    ASSERT_NE(tool, nullptr);
    // The popover hangs on the widget that carries the page's key, so the tool has to lie inside
    // it.
    EXPECT_TRUE(anchor->isAncestorOf(tool));
    EXPECT_EQ(tool->toolTip(), QStringLiteral("表情"));

    QTest::mouseClick(tool, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    // A click just reports to the page. The checked state follows emojiOpen, which is still false
    // here.
    EXPECT_FALSE(tool->isChecked()) << "open only when the page says so";
    in.emojiOpen = true;
    composer->setInputs(in);
    EXPECT_TRUE(tool->isChecked());

    // Mouse events of a scrolling text field arrive at its viewport, so that is where the click
    // goes.
    QTest::mouseClick(field()->viewport(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(field()->acceptDrops()) << "dropped files belong to the stage's drop region";
}

// Set ORVANE_SNAPSHOT_DIR to look at the composer with a draft strip and a mention list.
TEST_F(ChatComposerControl, Shots)
{
    const ShotFont shotFont;
    for (int i = 0; i < 3; ++i)
        images.append(pastedPng(i * 3));
    files = {{QStringLiteral("f1"), QStringLiteral("季度报告-最终版本-修订稿.pdf"), QStringLiteral("/tmp/r.pdf"), 3'456'789},
             {QStringLiteral("f2"), QStringLiteral("notes.txt"), QStringLiteral("/tmp/notes.txt"), 812}};
    feed();
    composer->setText(QStringLiteral("这是一条带附件的消息，\n第二行"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(window, QStringLiteral("composer-draft.png")));

    candidates = members(12);
    feed();
    // One character over the limit, so the shot also shows the counter in its warning colour.
    composer->setText(QString(5001, QChar(0x6587)));
    QCoreApplication::processEvents();
    // Makes the window taller to leave room for the mention list above the composer.
    window.resize(640, 520);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(window, QStringLiteral("composer-mentions.png")));
}

// A pasted clipboard bitmap over a mebibyte is turned into a PNG off the UI thread before it
// joins the draft. Both desktop composers: the draft gets the PNG, and a composer closed while
// the bitmap is being turned (its chat closed) takes nothing and leaves nothing running.
template<class Composer>
QList<WinComposerImage> pasteLargeBitmap(bool closeMidway)
{
    // At 3 bytes a pixel this comes to 640 x 600 x 3 + 54 = 1,152,054 bytes, over the mebibyte
    // from which bitmaps are converted.
    QImage picture(640, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    EXPECT_TRUE(clipboardBmpShouldTranscode(bmp));

    // The clock and the result list are declared before the window, so they are still there when
    // the composer is destroyed.
    ManualTime time;
    QList<WinComposerImage> pasted;
    auto window = std::make_unique<QWidget>();
    // The window is the parent, so resetting it destroys the composer with it.
    auto *composer = new Composer(SkinPalette::snow(), time, time, window.get());
    DskComposerInputs in;
    in.kind = WinComposerKind::richeditor;
    // Holds its own copy of the bitmap, so the callback does not depend on the local variable.
    in.readClipboardImages = [bmp] {
        return QList<WinComposerImage>{{QStringLiteral("clip"), bmp, QStringLiteral("clip.bmp"), QString(), 0}};
    };
    in.onPasteImages = [&pasted](const QList<WinComposerImage> &images) { pasted += images; };
    composer->setInputs(in);
    window->show();
    composer->field()->setFocus();
    QTest::keyClick(composer->field(), Qt::Key_V, Qt::ControlModifier);
    // Happens right after the key, when the conversion may still be running on the pool. A result
    // that arrives later must not touch the destroyed composer or call the host.
    if (closeMidway)
        window.reset();
    // Waits for the worker first, then runs the event loop to bring the result to the UI thread; a
    // second pass covers an event queued during the first.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return pasted;
}

TEST(ChatComposerPaste, ALargeBitmapJoinsTheDraftAsAPngUnlessTheComposerWentMeanwhile)
{
    // Either composer goes through the paste twice, once left open and once closed midway. The
    // first run shows that the paste does deliver, without which the empty result of the second
    // would prove nothing.
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "the first desktop composer" : "the desktop composer");
        const QList<WinComposerImage> pasted =
            legacy ? pasteLargeBitmap<WinChatComposer>(false) : pasteLargeBitmap<DskChatComposer>(false);
        ASSERT_EQ(pasted.size(), 1);
        EXPECT_EQ(pasted.first().name, QStringLiteral("clip.png"));
        // Checks the start of the PNG signature, so it is the bytes that were converted and not
        // just the name.
        EXPECT_TRUE(pasted.first().bytes.startsWith("\x89PNG"));
        const QList<WinComposerImage> closed =
            legacy ? pasteLargeBitmap<WinChatComposer>(true) : pasteLargeBitmap<DskChatComposer>(true);
        EXPECT_TRUE(closed.isEmpty());
    }
}

} // namespace
} // namespace orvane::test
