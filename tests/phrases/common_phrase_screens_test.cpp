// The common phrases page, its text page, the picture choice and the picker with its send.
#include "phrase_test_support.h"

#include "core/async/one_shot.h"
#include "manual_time.h"
#include "media/media_limits.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picker.h"
#include "phrases/common_phrase_picture_pick.h"
#include "phrases/common_phrase_rows.h"
#include "phrases/common_phrase_send.h"
#include "phrases/common_phrase_text_page.h"
#include "phrases/common_phrase_thumb.h"
#include "phrases/common_phrases_page.h"
#include "phrases/common_phrases_state.h"
#include "run_task.h"
#include "scripted_file_dialogs.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Spins the event loop until the condition holds (bounded).
bool phraseWait(const std::function<bool()> &condition)
{
    // At most 2000 turns of about a millisecond each. The events that each turn handles are what
    // let coroutines, timers and sheets move on.
    for (int turn = 0; turn < 2000 && !condition(); ++turn)
        QTest::qWait(1);
    // The condition is evaluated once more here, so a caller's lambda that assigns a pointer runs
    // again and must give the same result when repeated.
    return condition();
}

// Matches by object name and takes a visible route only, so one that is hidden but still in the
// widget tree is not mistaken for an open sheet.
TwinShowerRoute *openSheet(QWidget *window, const QString &name)
{
    for (auto *route : window->findChildren<TwinShowerRoute *>(name)) {
        if (route->isVisible())
            return route;
    }
    return nullptr;
}

QStringList toastTexts(QWidget *root)
{
    QStringList texts;
    // The toast has no meta-object of its own: look at every widget.
    for (auto *widget : root->findChildren<QWidget *>()) {
        if (auto *toast = dynamic_cast<OvixToast *>(widget))
            texts.append(toast->text());
    }
    return texts;
}

// Runs sendCommonPhrase with recording senders. Each row says what should come out, and the fields
// left empty must stay empty.
TEST(CommonPhraseSend, EachKindGoesThroughItsSenderOrFailsWithItsText)
{
    const CommonPhrase picture{QStringLiteral("p1"), CommonPhraseKind::image, std::nullopt, QStringLiteral("p1_1.png"), 1};
    const CommonPhrase text{QStringLiteral("p2"), CommonPhraseKind::text, QStringLiteral("  你好 \n"), std::nullopt, 2};
    const CommonPhrase blank{QStringLiteral("p3"), CommonPhraseKind::text, QStringLiteral(" "), std::nullopt, 3};
    const struct
    {
        CommonPhrase phrase;
        std::optional<QByteArray> stored;
        QString sentPicture; // the name, empty when none went
        QString sentText;
        QString failure;
    } cases[] = {
        {picture, QByteArray("png"), QStringLiteral("p1_1.png"), {}, {}},
        {picture, std::nullopt, {}, {}, QStringLiteral("图片已丢失，请在「常用话术」里重新选择")},
        {picture, QByteArray(), {}, {}, QStringLiteral("图片已丢失，请在「常用话术」里重新选择")},
        {text, std::nullopt, {}, QStringLiteral("你好"), {}},
        {blank, std::nullopt, {}, {}, QStringLiteral("话术内容为空")},
    };
    for (const auto &c : cases) {
        QString sentPicture, sentText, failure;
        const auto stored = c.stored;
        try {
            // The lambdas are coroutines, whose captures live in the closure and not in the
            // coroutine frame. runTask finishes within this full expression, so the temporary
            // closures last long enough.
            runTask(sendCommonPhrase(
                c.phrase, [stored](CommonPhrase) -> QCoro::Task<std::optional<QByteArray>> { co_return stored; },
                [&](QByteArray, QString name) -> QCoro::Task<void> {
                    sentPicture = name;
                    co_return;
                },
                [&](QString sent) -> QCoro::Task<void> {
                    sentText = sent;
                    co_return;
                }));
        } catch (const CommonPhraseException &error) {
            failure = error.message();
        }
        // All three are checked for each row, so a picture that also sent text, or a failure after
        // something was sent, would not pass.
        EXPECT_EQ(sentPicture, c.sentPicture) << c.phrase.id.toStdString();
        EXPECT_EQ(sentText, c.sentText) << c.phrase.id.toStdString();
        EXPECT_EQ(failure, c.failure) << c.phrase.id.toStdString();
    }
}

class CommonPhrasePickerTest : public ::testing::Test
{
protected:
    // openSheet looks for visible routes, and a child of an unshown window is never visible, so
    // the window is shown first.
    void SetUp() override
    {
        window.resize(420, 760);
        window.show();
    }

    ShotFont font;
    PhraseDisk disk;
    ManualTime time;
    CommonPhraseBook book{disk.store, QStringLiteral("alice"), &time};
    // Members are destroyed in reverse order, so the window and any sheet left in it go before the
    // book, the clock and the disk.
    QWidget window;
    QStringList notices, pictures, texts;

    // Starts the whole flow, from picker to choice to send, without waiting for it. The callbacks
    // record into notices, pictures and texts, so a test can tell which way the phrase went.
    Started<void> pickAndSend(QWidget *anchor)
    {
        return Started<void>(pickAndSendCommonPhrase(
            anchor, book, [this](QString text) { notices.append(text); },
            [this](QByteArray, QString name) -> QCoro::Task<void> {
                pictures.append(name);
                co_return;
            },
            [this](QString text) -> QCoro::Task<void> {
                texts.append(text);
                co_return;
            }));
    }
};

TEST_F(CommonPhrasePickerTest, ANewAccountSeesTheHintAndDismissingSendsNothing)
{
    Started<void> run = pickAndSend(&window);
    TwinShowerRoute *sheet = nullptr;
    ASSERT_TRUE(phraseWait([&] { return (sheet = openSheet(&window, QStringLiteral("commonPhrasePicker"))); }));
    auto *hint = sheet->findChild<QLabel *>(QStringLiteral("commonPhrasePickerEmpty"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), QStringLiteral("还没有常用话术，可在「我凡 → 常用话术」添加"));
    // Dismissing the sheet ends the flow normally: the run finishes, and because nothing was
    // chosen there is no notice either.
    sheet->maybePop();
    ASSERT_TRUE(run.waitDone());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(pictures.isEmpty() && texts.isEmpty());
}

TEST_F(CommonPhrasePickerTest, ALostPictureShowsThePlaceholderAndTellsWhyItWasNotSent)
{
    const CommonPhrase text = runTask(book.addText(QStringLiteral("稍后回复您")));
    const CommonPhrase kept = runTask(book.addImage(phrasePng(QSize(300, 200), Qt::darkGreen), QStringLiteral("a.png")));
    const CommonPhrase lost = runTask(book.addImage(phrasePng(), QStringLiteral("b.png")));
    // Only the file goes; the index still lists the phrase, so the picker shows a row for it.
    ASSERT_TRUE(QFile::remove(disk.accountFolder(QStringLiteral("alice")) + QLatin1Char('/') + *lost.imagePath));

    Started<void> run = pickAndSend(&window);
    CommonPhrasePicker *list = nullptr;
    // The sheet can be open before its list exists, so the wait asks for both.
    ASSERT_TRUE(phraseWait([&] {
        TwinShowerRoute *sheet = openSheet(&window, QStringLiteral("commonPhrasePicker"));
        return sheet && (list = sheet->findChild<CommonPhrasePicker *>(QStringLiteral("commonPhrasePickerList")));
    }));
    // repaint() paints at once instead of queueing an event, so the rows have been drawn before
    // their thumbnails are polled.
    list->viewport()->repaint();
    CommonPhraseThumbs *thumbs = list->thumbs();
    // Thumbnails load in the background, so the first answer for a row need not be its final look.
    // The lost file settles on the placeholder, the kept one on a picture.
    ASSERT_TRUE(phraseWait([&] {
        return thumbs->thumbOf(lost).look == CommonPhraseThumb::Look::placeholder
               && thumbs->thumbOf(kept).look == CommonPhraseThumb::Look::picture;
    }));
    // Decoded small: a square of the thumbnail's side, not the picture's 300 x 200.
    EXPECT_EQ(thumbs->thumbOf(kept).picture.size(), QSize(thumbs->decodedSide(), thumbs->decodedSide()));
    EXPECT_EQ(list->phraseModel()->data(list->phraseModel()->index(0), CommonPhraseListModel::kKeyRole).toString(),
              QStringLiteral("commonPhrasePick-") + text.id);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phrases-picker.png")));

    // Rows are painted by the view and are not widgets, so the click goes to the viewport at the
    // centre of the row's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(lost.id).center());
    ASSERT_TRUE(run.waitDone());
    // The flow catches the send failure and puts its own prefix before the message, so the run
    // ends without an error for the caller to handle.
    EXPECT_EQ(notices, (QStringList{QStringLiteral("发送失败：图片已丢失，请在「常用话术」里重新选择")}));
    EXPECT_TRUE(pictures.isEmpty());

    // The text phrase goes through the text sender, the kept picture under its own name.
    Started<void> again = pickAndSend(&window);
    // The second run opens a sheet of its own, so the list pointer from the first one is looked up
    // again.
    ASSERT_TRUE(phraseWait([&] {
        TwinShowerRoute *sheet = openSheet(&window, QStringLiteral("commonPhrasePicker"));
        return sheet && (list = sheet->findChild<CommonPhrasePicker *>(QStringLiteral("commonPhrasePickerList")));
    }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(text.id).center());
    ASSERT_TRUE(again.waitDone());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("稍后回复您")}));
}

TEST_F(CommonPhrasePickerTest, APageGoneWhileTheListLoadsShowsNoPicker)
{
    auto slow = std::make_shared<SlowPhraseStore>(disk.store);
    runTask(book.addText(QStringLiteral("x")));
    // The phrase was stored through the fast store. Swapping in a slow one keeps the list loading
    // when the page is deleted.
    book = CommonPhraseBook(slow, QStringLiteral("alice"), &time);
    // The anchor is a child of the window, so it can be deleted while the window stays to be
    // searched for a picker.
    auto *page = new QWidget(&window);
    Started<void> run = pickAndSend(page);
    delete page;
    // The flow must still end when its anchor is gone, not wait for a sheet that never opens.
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(openSheet(&window, QStringLiteral("commonPhrasePicker")), nullptr);
    EXPECT_TRUE(texts.isEmpty());
}

TEST(CommonPhrasePicture, TheChoiceIsReadWithinTheImageLimit)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the size without writing any content: 31 * 1024 * 1024 is 32,505,856 bytes, over
        // the image limit.
        ASSERT_TRUE(file.resize(31 * 1024 * 1024));
    }
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    const QString picture = dir.filePath(QStringLiteral("IMG_2.PNG"));
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    {
        QFile file(notPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is plain words, so the refusal has to come from
        // looking at the bytes.
        file.write("plain words, no picture");
        QFile good(picture);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write(phrasePng());
        QFile none(empty);
        ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    }
    // The expected notice comes from the shared limit check itself, so the test follows its
    // wording. The dereference counts on 31 MiB being over the limit.
    const QString limit = media::checkMediaLimit(QStringLiteral("image"), 31 * 1024 * 1024, true)->message();
    const struct
    {
        QStringList chosen;
        bool picked;
        QStringList notices;
        QString failure;
    } cases[] = {
        {{}, false, {}, {}},
        {{big}, false, {limit}, {}},
        {{empty}, false, {}, {}},
        {{notPicture}, false, {}, QStringLiteral("图片无效")},
        {{picture}, true, {}, {}},
    };
    for (const auto &c : cases) {
        // A fresh dialog for each row, so the single request expected below is that row's own.
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        dialogs->chosen = c.chosen;
        QStringList notices;
        QString failure;
        std::optional<PickedPhrasePicture> picked;
        try {
            picked = runTask(pickCommonPhrasePicture(dialogs, [&](QString text) { notices.append(text); }));
        } catch (const CommonPhraseException &error) {
            failure = error.message();
        }
        const std::string label = c.chosen.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(picked.has_value(), c.picked) << label;
        EXPECT_EQ(notices, c.notices) << label;
        EXPECT_EQ(failure, c.failure) << label;
        ASSERT_EQ(dialogs->requests.size(), 1);
        EXPECT_FALSE(dialogs->requests.first().allowMultiple);
        EXPECT_TRUE(dialogs->requests.first().filter.contains(QStringLiteral("*.png")));
        if (picked) {
            // The name is the bare file name with its case kept. Lowercasing the extension is left
            // to the book when it stores the picture.
            EXPECT_EQ(picked->name, QStringLiteral("IMG_2.PNG"));
            EXPECT_EQ(picked->bytes, phrasePng());
        }
    }
}

// The page's flow with its dialogs answered by the test.
class CommonPhrasesStateTest : public ::testing::Test
{
protected:
    PhraseDisk disk;
    ManualTime time;
    // Counts how often the kind sheet was asked for, which shows whether an add got past the busy
    // check.
    int kindAsks = 0;
    // Holds the picture choice open until a test settles it, so a change can be caught in
    // progress.
    OneShot pictureGate;
    std::optional<PickedPhrasePicture> nextPicture;
    std::optional<QString> nextText;
    QStringList snacks;

    CommonPhrasesPorts ports()
    {
        CommonPhrasesPorts ports;
        // nextText also picks the kind: when set, the add goes down the text path, otherwise the
        // picture path.
        ports.chooseKind = [this]() -> QCoro::Task<std::optional<CommonPhraseKind>> {
            ++kindAsks;
            co_return nextText ? CommonPhraseKind::text : CommonPhraseKind::image;
        };
        ports.editText = [this](std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return nextText; };
        ports.pickPicture = [this]() -> QCoro::Task<std::optional<PickedPhrasePicture>> {
            // Gate and picture are copied before the wait, so a test that changes the members
            // meanwhile does not alter a choice already running. Settling the member still
            // releases the copy.
            const OneShot gate = pictureGate;
            const std::optional<PickedPhrasePicture> picture = nextPicture;
            co_await gate;
            co_return picture;
        };
        ports.snack = [this](QString text) { snacks.append(text); };
        return ports;
    }
};

TEST_F(CommonPhrasesStateTest, OneChangeAtATimeAndFailuresNameTheirAction)
{
    CommonPhrasesState state(CommonPhraseBook(disk.store, QStringLiteral("bob"), &time), ports());
    runTask(state.reload());
    EXPECT_FALSE(state.loading());
    EXPECT_TRUE(state.phrases().isEmpty());

    nextPicture = PickedPhrasePicture{phrasePng(), QStringLiteral("a.png")};
    Started<void> first(state.add());
    // The add now waits at the picture gate, so the state stays busy for as long as the test
    // needs.
    ASSERT_TRUE(phraseWait([&] { return state.busy(); }));
    // A second "＋ 添加", an edit and a delete while the first change runs do nothing.
    Started<void> second(state.add());
    Started<void> removal(state.remove(CommonPhrase{QStringLiteral("pX"), CommonPhraseKind::text, QStringLiteral("x"), {}, 1}));
    // Refused calls finish at once; they are not queued to run after the first change.
    EXPECT_TRUE(second.done() && removal.done());
    // One ask for two adds: the second was turned away before its sheet opened.
    EXPECT_EQ(kindAsks, 1);
    pictureGate.settle();
    ASSERT_TRUE(first.waitDone());
    EXPECT_FALSE(state.busy());
    ASSERT_EQ(state.phrases().size(), 1);
    EXPECT_EQ(state.phrases().first().kind, CommonPhraseKind::image);

    // A text over the limit: the snack names the action, the list stays as it was.
    nextText = QString(5001, QLatin1Char('x'));
    runTask(state.add());
    // The state puts the action's name before the book's message, and the failure goes to the
    // snack instead of out of add().
    EXPECT_EQ(snacks, (QStringList{QStringLiteral("添加失败：话术不能超过 5000 字")}));
    runTask(state.remove(state.phrases().first()));
    EXPECT_TRUE(state.phrases().isEmpty());
    // The picture's file went with its phrase, which leaves just the index.
    EXPECT_EQ(disk.filesOf(QStringLiteral("bob")), (QStringList{QStringLiteral("phrases.json")}));
}

TEST_F(CommonPhrasesStateTest, ReadFailuresShowOnlyWhileTheListIsEmpty)
{
    // The account folder is a plain file: nothing can be read.
    QDir().mkpath(disk.dir.path() + QStringLiteral("/common_phrases"));
    QFile blocker(disk.accountFolder(QStringLiteral("bob")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CommonPhrasesState state(CommonPhraseBook(disk.store, QStringLiteral("bob"), &time), ports());
    runTask(state.reload());
    // reload() ends normally and keeps the failure as text for the page to show, so runTask does
    // not throw here.
    ASSERT_TRUE(state.error());
    EXPECT_TRUE(state.error()->startsWith(QStringLiteral("读取失败："))) << state.error()->toStdString();
}

class CommonPhrasesPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stack.resize(420, 760);
        stack.show();
    }

    // Builds the page for the account "carol" with the test's store, clock and dialogs. Passing
    // the store in lets a test choose the slow one.
    CommonPhrasesPage *openPage(std::shared_ptr<CommonPhraseStore> store)
    {
        CommonPhrasesPageSeams seams;
        seams.store = std::move(store);
        seams.clock = &time;
        seams.dialogs = dialogs;
        auto *page = new CommonPhrasesPage(QStringLiteral("carol"), seams);
        stack.setRoot(page);
        return page;
    }

    ShotFont font;
    PhraseDisk disk;
    ManualTime time;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    // Declared last and so destroyed first: the page in the stack holds the clock's address, and
    // the clock has to outlive it.
    PageStack stack;
};

TEST_F(CommonPhrasesPageTest, ANewAccountShowsTheHintAndATextIsAddedThroughTheTextPage)
{
    CommonPhrasesPage *page = openPage(disk.store);
    // The hint stands for a loaded, empty list, so the first load has to be over before it is
    // looked for.
    ASSERT_TRUE(phraseWait([&] { return !page->state()->loading(); }));
    auto *hint = page->findChild<QLabel *>(QStringLiteral("phrases-empty"));
    ASSERT_TRUE(hint && hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("添加文字或图片，聊天时点「＋ → 常用话术」即可发送"));

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    TwinShowerRoute *sheet = nullptr;
    ASSERT_TRUE(phraseWait([&] { return (sheet = openSheet(&stack, QStringLiteral("phrases-add-sheet"))); }));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("phrases-add-text")), Qt::LeftButton);
    CommonPhraseTextPage *text = nullptr;
    // Searches the stack afresh on each call, so after a refused save it also tells whether the
    // page is still there.
    auto textPage = [&] {
        return dynamic_cast<CommonPhraseTextPage *>(stack.findChild<QWidget *>(QStringLiteral("phrase-text-page")));
    };
    ASSERT_TRUE(phraseWait([&] { return (text = textPage()) && text->isVisible(); }));
    auto *title = text->findChild<QLabel *>(QStringLiteral("phrase-text-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("添加文字话术"));

    // Blanks only: the snack, and the page stays.
    text->field()->setPlainText(QStringLiteral("   \n "));
    text->save();
    EXPECT_TRUE(toastTexts(&stack).contains(QStringLiteral("请输入话术内容")));
    // The same object is still found, so the refused save neither closed the page nor opened
    // another.
    EXPECT_EQ(textPage(), text);

    text->field()->setPlainText(QStringLiteral("  您好，请问有什么可以帮您？  "));
    EXPECT_TRUE(shotShowsContent(stack, QStringLiteral("phrases-text-page.png")));
    text->save();
    // Waits for busy to clear as well as for the phrase to appear, so the add has fully ended
    // before the checks.
    ASSERT_TRUE(phraseWait([&] { return page->state()->phrases().size() == 1 && !page->state()->busy(); }));
    EXPECT_EQ(page->state()->phrases().first().text, QStringLiteral("您好，请问有什么可以帮您？"));
    EXPECT_TRUE(page->list()->isVisible());
}

TEST_F(CommonPhrasesPageTest, RowsShowTextsAndThumbnailsAndTheDeleteMarkRemovesOne)
{
    // A second book on the same account fills the disk before the page opens, so the page's first
    // load finds all four phrases.
    CommonPhraseBook book(disk.store, QStringLiteral("carol"), &time);
    runTask(book.addText(QStringLiteral("稍等，我马上看一下")));
    // Creation times are kept in milliseconds, so one step between adds gives each phrase its own
    // time and fixes the order of the rows.
    time.advance(std::chrono::milliseconds(1));
    runTask(book.addText(QStringLiteral("这是一条很长的常用话术，用来确认行内文字最多两行并在末尾以省略号结束，"
                                        "不会把整段内容都铺在列表里，保持每行紧凑易读，方便在聊天时快速找到想要发送的那一条。")));
    time.advance(std::chrono::milliseconds(1));
    const CommonPhrase picture = runTask(book.addImage(phrasePng(QSize(200, 120), QColor(0x3b, 0x82, 0xf6)), QStringLiteral("a.png")));
    time.advance(std::chrono::milliseconds(1));
    const CommonPhrase lost = runTask(book.addImage(phrasePng(), QStringLiteral("b.png")));
    ASSERT_TRUE(QFile::remove(disk.accountFolder(QStringLiteral("carol")) + QLatin1Char('/') + *lost.imagePath));

    CommonPhrasesPage *page = openPage(disk.store);
    // Four, because the phrase whose picture file was deleted still counts as a row.
    ASSERT_TRUE(phraseWait([&] { return page->state()->phrases().size() == 4; }));
    page->list()->viewport()->repaint();
    ASSERT_TRUE(phraseWait([&] {
        return page->thumbs()->thumbOf(lost).look == CommonPhraseThumb::Look::placeholder
               && page->thumbs()->thumbOf(picture).look == CommonPhraseThumb::Look::picture;
    }));
    EXPECT_TRUE(shotShowsContent(stack, QStringLiteral("phrases-page.png")));
    // A row may grow with its text but must not fall below 56 pixels.
    for (const CommonPhrase &phrase : page->state()->phrases())
        EXPECT_GE(page->rowRect(phrase.id).height(), 56) << phrase.id.toStdString();

    // The delete mark is an area within the painted row, so the click is aimed at its rectangle in
    // viewport coordinates.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->deleteRect(picture.id).center());
    ASSERT_TRUE(phraseWait([&] { return page->state()->phrases().size() == 3 && !page->state()->busy(); }));
    // The list is shorter, and the picture's file has to be gone from the disk as well.
    EXPECT_FALSE(QFile::exists(disk.accountFolder(QStringLiteral("carol")) + QLatin1Char('/') + *picture.imagePath));
}

TEST_F(CommonPhrasesPageTest, APageClosedWhileItLoadsOrChangesDropsTheResults)
{
    auto slow = std::make_shared<SlowPhraseStore>(disk.store);
    CommonPhrasesPage *page = openPage(slow);
    // A QPointer turns null when its object is destroyed, so it can be tested after the delete
    // where the raw pointer could not.
    QPointer<CommonPhrasesPage> held(page);
    delete page; // mid-load
    EXPECT_FALSE(held);

    CommonPhraseBook book(disk.store, QStringLiteral("carol"), &time);
    // Stored through the fast store and a separate book, so just the page's own reads and changes
    // are slow.
    const CommonPhrase text = runTask(book.addText(QStringLiteral("x")));
    page = openPage(slow);
    ASSERT_TRUE(phraseWait([&] { return page->state()->phrases().size() == 1; }));
    // Started keeps the removal's task outside the page, so its end can still be awaited after the
    // page is deleted.
    Started<void> removal(page->state()->remove(text));
    delete page; // mid-change: the change still lands
    ASSERT_TRUE(removal.waitDone());
    // Read from the disk through the other book: the removal was carried through although the page
    // that asked for it is gone.
    EXPECT_TRUE(runTask(book.list()).isEmpty());
}

} // namespace
} // namespace orvane::test
