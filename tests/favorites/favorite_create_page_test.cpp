/*
 * Drives the page that creates a favourite through its own controls, against a loopback server and
 * a clock that moves when a test advances it. The fixture pushes the page on a stack, and `result`
 * holds what the page gives back when it closes. A test sets the server's replies and the next
 * pick before it presses the button that uses them, then pumps events or spins until the request
 * shows up at the server. Checks read the page's texts, its state and the recorded requests.
 */
#include "chat/composer/file_dialog_port.h"
#include "chat/composer/pick_local_file.h"
#include "core/api/io_core_client.h"
#include "core/async/one_shot.h"
#include "fake_server.h"
#include "favorites/create/favorite_create_page.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The page's work goes on through posted events that post further ones, so one round is not
// enough. processEvents() does not deliver deferred deletions when called outside a running event
// loop, so they are sent by hand; without that a popped page would stay alive and its QPointer
// would not turn null.
void favCreatePump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Types the text as one key press carrying it, as an input method commits.
void favCreateType(QWidget *field, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
    favCreatePump();
}

QJsonObject favCreateBody(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A window with a page stack, a loopback product server that takes uploads and favourites,
// and files on disk for the picker to hand over.
// The open dialog of the desktop as far as the page uses it: it stays open until the test lets
// it answer with `paths`.
class HeldFileDialog final : public FileDialogPort
{
public:
    QCoro::Task<QStringList> open(FileDialogRequest) override
    {
        // The call is counted before the wait, so a test can see that the dialog is open. `paths`
        // is read after the wait, so it may be set until `gate` settles.
        OneShot answered = gate;
        ++opened;
        co_await answered;
        co_return paths;
    }
    QCoro::Task<std::optional<QString>> save(QString, QString) override { co_return std::nullopt; }

    OneShot gate;
    QStringList paths;
    int opened = 0;
};

class FavoriteCreatePageTest : public ::testing::Test
{
protected:
    // The starting instant comes back in the client id: the link test expects an id that begins
    // with "f1700000000000000".
    FavoriteCreatePageTest() : time(1'700'000'000'000'000)
    {
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        window.show();
        // These are default replies; a test replaces one by calling on() again with the same key
        // before it presses. The upload reply says 2048 bytes whatever was sent, so the picture
        // test, which writes 3000, can tell the server's size from the local one.
        server.on(QStringLiteral("POST /api/v1/files"),
                  FakeReply::ok(R"({"url":"/files/u1.png","size_bytes":2048})"));
        server.on(QStringLiteral("POST /api/v1/favorites"), FakeReply::ok(R"({"id":7,"fav_type":"link"})"));
    }

    ~FavoriteCreatePageTest() override
    {
        // Requests held by FakeReply::never() are answered first, so the coroutines waiting for
        // them can end while the fixture still exists. The stack is then deleted by hand: it is a
        // child of `window`, which is destroyed after `time`, and the page holds pointers to
        // `time` as its timers and clock.
        server.answerHeld(FakeReply::json(503, "{}"));
        favCreatePump();
        delete stack;
        favCreatePump();
    }

    // Writes a file of `bytes` bytes that the next pick hands over.
    void pickNext(const QString &name, qint64 bytes)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(bytes, 'x'));
        out.close();
        // The last field is empty, so the pick carries no content and the upload has to read the
        // file. `bytes` is the size really written, so the size limits are tested on true files.
        next = PickedLocalFile{name, path, bytes, std::nullopt};
    }

    // Pushes a new page and pumps until it is laid out. `pickThrough` is looked at here, so it
    // must be set before this call; `next` is read when the pick runs, so pickNext() may come
    // later. A second call in one test replaces both `page` and `result`.
    void open()
    {
        FavoriteCreatePorts ports;
        ports.client = client;
        ports.session = SessionInfo{QStringLiteral("me"), QStringLiteral("tok-1"), std::nullopt};
        ports.pick = [this](QString accept) -> QCoro::Task<std::optional<PickedLocalFile>> {
            accepts.append(accept);
            co_return next;
        };
        if (pickThrough)
            ports.pick = pickThrough;
        ports.timers = &time;
        ports.clock = &time;
        page = new FavoriteCreatePage(std::move(ports), theme);
        result.emplace(stack->push(page, {QStringLiteral("favoriteCreate")}));
        favCreatePump();
    }

    // Searches the current page, so open() has to come first. Gives null when the page has no
    // control of that name and type.
    template<typename T>
    T *find(const QString &key) const
    {
        return page->findChild<T *>(key);
    }

    // The page starts on the text tab; 1 is the link, 2 the picture and 3 the file tab.
    void tab(int index)
    {
        find<QTabBar>(QStringLiteral("favCreate-tabs"))->setCurrentIndex(index);
        favCreatePump();
    }

    // A button that takes no input fails the test here instead of swallowing the click unnoticed.
    // ASSERT leaves this helper alone: the calling test goes on after the failure.
    void press(const QString &key)
    {
        auto *button = find<OvixButton>(key);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->takesInput()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        favCreatePump();
    }

    QString saveText() const { return find<OvixButton>(QStringLiteral("favCreate-save"))->text(); }
    // A hidden line counts as no error, even if it still holds an old text. isVisibleTo(page) asks
    // about the line within the page, whatever the window's own state is.
    QString errorText() const
    {
        auto *line = find<QLabel>(QStringLiteral("favCreate-error"));
        return line->isVisibleTo(page) ? line->text() : QString();
    }

    // True at once when nothing is running, so it suits a wait after a press that has already
    // started the save.
    bool waitIdle()
    {
        return spinUntil([this] { return !page->state()->uploading() && !page->state()->submitting(); });
    }
    // A pick reads its file before the upload starts: idle only counts once the upload ran.
    bool waitUploaded()
    {
        return spinUntil([this] {
            return server.count(QStringLiteral("POST /api/v1/files")) >= 1 && !page->state()->uploading()
                   && !page->state()->submitting();
        });
    }

    QWidget window;
    PageStack *stack = nullptr;
    FakeServer server;
    ManualTime time;
    QTemporaryDir files;
    // Built from the server's address, so it must stay declared after `server`: members are
    // initialised in the order of their declaration.
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    OvixTheme theme = ovixSnowTheme();
    std::optional<PickedLocalFile> next;
    // Picks through this instead of handing over `next` at once.
    std::function<QCoro::Task<std::optional<PickedLocalFile>>(QString accept)> pickThrough;
    QStringList accepts;
    // Turns null when the page is deleted, which is how the tests on leaving prove that the page
    // is really gone.
    QPointer<FavoriteCreatePage> page;
    std::optional<Started<QVariant>> result;
};

// An upload belongs to the tab it was made on. On the file tab the save is refused, as that tab
// has no upload of its own; back on the picture tab the same upload is still there and is saved
// without a second one.
TEST_F(FavoriteCreatePageTest, AnUploadedPictureSavesOnlyFromThePictureTabWithItsNameAsTitle)
{
    ShotFont font;
    open();
    tab(2);
    pickNext(QStringLiteral("holiday.JPEG"), 3000);
    press(QStringLiteral("favCreate-image-pick"));
    ASSERT_TRUE(waitUploaded());
    EXPECT_TRUE(accepts.first().startsWith(QStringLiteral("image/jpeg,")));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/files")), 1);
    // QByteArray::count counts overlapping matches, so one match means a run of exactly 3000
    // bytes: 3001 would give two.
    EXPECT_EQ(server.last().body.count(QByteArray(3000, 'x')), 1);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("favCreate-image-title"))->text(), QStringLiteral("holiday.JPEG"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favCreate-image-picked"))->text(), QStringLiteral("已选：holiday.JPEG"));
    // This is the size from the server's reply, 2048 / 1024 = 2.0, and not the 3000 bytes on disk.
    EXPECT_EQ(find<QLabel>(QStringLiteral("favCreate-image-size"))->text(), QStringLiteral("大小：2.0 KB"));
    ASSERT_TRUE(shotShowsContent(window, QStringLiteral("favorite_create_image.png")));

    tab(3);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("favCreate-file-title"))->isVisibleTo(page));
    press(QStringLiteral("favCreate-save"));
    EXPECT_EQ(errorText(), QStringLiteral("请先选择并上传文件"));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/favorites")), 0);
    // A refusal by the page's own rules costs no pause, unlike a failed request, which blocks
    // saving for ten seconds.
    EXPECT_EQ(page->state()->cooldown(), 0);

    tab(2);
    press(QStringLiteral("favCreate-save"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_EQ(result->value()->toBool(), true);
    const QJsonObject sent = favCreateBody(server.last());
    EXPECT_EQ(sent.value(QStringLiteral("fav_type")).toString(), QStringLiteral("image"));
    EXPECT_EQ(sent.value(QStringLiteral("title")).toString(), QStringLiteral("holiday.JPEG"));
    EXPECT_EQ(sent.value(QStringLiteral("url")).toString(), QStringLiteral("/files/u1.png"));
    EXPECT_EQ(sent.value(QStringLiteral("size_bytes")).toInteger(), 2048);
    EXPECT_EQ(sent.value(QStringLiteral("source")).toString(), QStringLiteral("web"));
    EXPECT_FALSE(sent.contains(QStringLiteral("content")));
}

TEST_F(FavoriteCreatePageTest, RefusedPicksNeverUpload)
{
    open();
    struct Case
    {
        int tab;
        QString key;
        QString name;
        qint64 bytes;
        QString error;
    };
    // The picture is one byte over 10 × 1024 × 1024 = 10'485'760, and "x.tar.gz" is judged by
    // "gz". The cases share one page, so each refusal must replace the error of the one before.
    const Case cases[] = {
        {2, QStringLiteral("favCreate-image-pick"), QStringLiteral("big.png"), 10'485'761,
         QStringLiteral("图片不能超过 10MB")},
        {3, QStringLiteral("favCreate-file-pick"), QStringLiteral("empty.txt"), 0, QStringLiteral("文件为空")},
        {3, QStringLiteral("favCreate-file-pick"), QStringLiteral("x.tar.gz"), 5,
         QStringLiteral("文件仅支持 pdf、zip、txt、md、docx、xlsx")},
    };
    for (const Case &c : cases) {
        tab(c.tab);
        pickNext(c.name, c.bytes);
        press(c.key);
        EXPECT_EQ(errorText(), c.error) << c.name.toStdString();
    }
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/files")), 0);
    EXPECT_EQ(saveText(), QStringLiteral("保存收藏"));
}

TEST_F(FavoriteCreatePageTest, ALinkIsSentTrimmedAndTextRulesHoldBeforeSending)
{
    open();
    press(QStringLiteral("favCreate-save"));
    EXPECT_EQ(errorText(), QStringLiteral("请填写文本内容"));
    tab(1);
    auto *url = find<QLineEdit>(QStringLiteral("favCreate-url"));
    favCreateType(url, QStringLiteral("ftp://a.b"));
    press(QStringLiteral("favCreate-save"));
    EXPECT_EQ(errorText(), QStringLiteral("链接须以 http:// 或 https:// 开头"));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/favorites")), 0);

    // Typed text is inserted into what the field holds, so the refused address has to go first.
    // The scheme is matched without regard to case, and the address is sent trimmed but with its
    // capitals kept.
    url->clear();
    favCreateType(url, QStringLiteral(" HTTPS://a.b "));
    press(QStringLiteral("favCreate-save"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_EQ(result->value()->toBool(), true);
    const QJsonObject sent = favCreateBody(server.last());
    EXPECT_EQ(sent.value(QStringLiteral("url")).toString(), QStringLiteral("HTTPS://a.b"));
    EXPECT_EQ(sent.value(QStringLiteral("fav_type")).toString(), QStringLiteral("link"));
    // No title was typed, so the key is left out of the body instead of being sent empty.
    EXPECT_FALSE(sent.contains(QStringLiteral("title")));
    EXPECT_TRUE(sent.value(QStringLiteral("client_fav_id")).toString().startsWith(QStringLiteral("f1700000000000000")));
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer tok-1"));
}

TEST_F(FavoriteCreatePageTest, ATooLargeUploadPausesSavingForTenSeconds)
{
    server.on(QStringLiteral("POST /api/v1/files"), FakeReply::json(413, R"({"code":413,"msg":"too large"})"));
    ShotFont font;
    open();
    tab(3);
    pickNext(QStringLiteral("a.pdf"), 100);
    press(QStringLiteral("favCreate-file-pick"));
    ASSERT_TRUE(waitUploaded());
    EXPECT_EQ(errorText(), QStringLiteral("文件过大：图片不超过 10MB，其它文件不超过 50MB"));
    EXPECT_FALSE(page->state()->uploadedUrl().has_value());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("favCreate-file-title"))->isVisibleTo(page));
    ASSERT_TRUE(shotShowsContent(window, QStringLiteral("favorite_create_cooldown.png")));
    // The text counts the seconds left: 10 at once after the failure, 9 after one step, 1 after
    // nine. The tenth step ends the pause, so the loop checks before it advances.
    for (int left = 10; left >= 1; --left) {
        EXPECT_EQ(saveText(), QStringLiteral("请 %1 秒后再试").arg(left));
        EXPECT_FALSE(find<OvixButton>(QStringLiteral("favCreate-save"))->takesInput());
        EXPECT_FALSE(find<OvixButton>(QStringLiteral("favCreate-file-pick"))->takesInput());
        time.advance(std::chrono::seconds(1));
        favCreatePump();
    }
    ASSERT_TRUE(shotShowsContent(window, QStringLiteral("favorite_create_cooled.png")));
    EXPECT_EQ(saveText(), QStringLiteral("保存收藏"));
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("favCreate-save"))->takesInput());
    // The countdown must stop its timer when it reaches zero; one left running would show here.
    EXPECT_EQ(time.activeTimers(), 0);
}

// The server's own message is shown, the typed text stays and the page stays open, so the user can
// try again once the pause is over.
TEST_F(FavoriteCreatePageTest, AFailedSaveKeepsTheFieldsAndPauses)
{
    server.on(QStringLiteral("POST /api/v1/favorites"), FakeReply::json(400, R"({"code":400,"msg":"内容过长"})"));
    open();
    favCreateType(find<QWidget>(QStringLiteral("favCreate-text")), QStringLiteral("笔记"));
    press(QStringLiteral("favCreate-save"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errorText(), QStringLiteral("内容过长"));
    EXPECT_EQ(saveText(), QStringLiteral("请 10 秒后再试"));
    EXPECT_EQ(page->state()->text(), QStringLiteral("笔记"));
    EXPECT_FALSE(result->done());
}

// Runs two rounds in one test, first leaving during an upload and then during a save. Back is not
// held up by the running request, and the page's result is an invalid QVariant, which a caller can
// tell from the true of a finished save.
TEST_F(FavoriteCreatePageTest, LeavingMidUploadOrMidSaveReturnsNothing)
{
    server.on(QStringLiteral("POST /api/v1/files"), FakeReply::never());
    open();
    tab(2);
    pickNext(QStringLiteral("a.png"), 10);
    press(QStringLiteral("favCreate-image-pick"));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("POST /api/v1/files")) == 1; }));
    EXPECT_EQ(saveText(), QStringLiteral("上传中…"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("favCreate-image-uploading"))->text().startsWith(QStringLiteral("上传中… ")));
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
    ASSERT_TRUE(result->waitDone());
    EXPECT_FALSE(result->value()->isValid());
    // The reply comes after the page was popped, so the code that waited for it resumes without
    // its page and must not touch it.
    server.answerHeld(FakeReply::ok(R"({"url":"/files/late.png","size_bytes":10})"));
    favCreatePump();
    EXPECT_TRUE(page.isNull());

    server.on(QStringLiteral("POST /api/v1/favorites"), FakeReply::never());
    open();
    favCreateType(find<QWidget>(QStringLiteral("favCreate-text")), QStringLiteral("x"));
    press(QStringLiteral("favCreate-save"));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("POST /api/v1/favorites")) == 1; }));
    EXPECT_EQ(saveText(), QStringLiteral("提交中…"));
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
    ASSERT_TRUE(result->waitDone());
    EXPECT_FALSE(result->value()->isValid());
    server.answerHeld(FakeReply::ok(R"({"id":9,"fav_type":"text"})"));
    favCreatePump();
    EXPECT_TRUE(page.isNull());
    // One request in total: the abandoned upload led to no save, and the abandoned save was not
    // sent again.
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/favorites")), 1);
}

// The page goes while its file dialog is still open: the file chosen afterwards is neither read
// nor uploaded.
TEST_F(FavoriteCreatePageTest, LeavingWhileTheFileDialogIsOpenUploadsNothing)
{
    auto dialogs = std::make_shared<HeldFileDialog>();
    pickThrough = [dialogs](QString accept) { return pickLocalFile(dialogs, std::move(accept)); };
    open();
    tab(2);
    pickNext(QStringLiteral("late.png"), 10);
    // The path names a real file of 10 bytes, so a count of zero at the end comes from the page
    // being gone and not from a file that could not be read.
    dialogs->paths = {next->path};
    press(QStringLiteral("favCreate-image-pick"));
    ASSERT_EQ(dialogs->opened, 1);
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
    ASSERT_TRUE(result->waitDone());
    favCreatePump();
    EXPECT_TRUE(page.isNull());
    dialogs->gate.settle();
    favCreatePump();
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/files")), 0);
}

} // namespace
} // namespace orvane::test
