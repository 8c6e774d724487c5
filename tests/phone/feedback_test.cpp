#include "core/api/io_core_client.h"
#include "core/base/running_version.h"
#include "media/pictures_folder/photo_library.h"
#include "phone/feedback/feedback_controller.h"
#include "phone/feedback/feedback_history_controller.h"
#include "phone/feedback/feedback_history_page.h"
#include "phone/feedback/feedback_page.h"
#include "phone/feedback/feedback_parts.h"
#include "phone/feedback/feedback_rules.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include "fake_server.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;
using test::spinUntil;

// Lies outside the basic plane: one code point, but two units in a QString, so it tells the two
// ways of counting apart.
const QString kEmoji = QStringLiteral("\U0001F600");

// Pins both edges of each limit. 1999 letters and an emoji make 2000 code points but 2001 UTF-16
// units, so a check on QString::size() would wrongly refuse them. The last contact is 203
// characters long and passes because its three trailing spaces do not count.
TEST(FeedbackRules, SubmitNeedsOneToTwoThousandCodePointsAndAShortContact)
{
    const struct
    {
        QString content;
        QString contact;
        bool can;
        const char *why;
    } cases[] = {
        {QString(2000, QLatin1Char('a')), {}, true, "2000 code points"},
        {QString(2001, QLatin1Char('a')), {}, false, "2001 code points"},
        {QString(1999, QLatin1Char('a')) + kEmoji, {}, true, "an emoji is one, though two UTF-16 units"},
        {QString(2000, QLatin1Char('a')) + kEmoji, {}, false, "2001 with the emoji"},
        {QStringLiteral("   \n\t "), {}, false, "only blanks"},
        {QStringLiteral("  hi  "), QString(200, QLatin1Char('c')), true, "contact of 200"},
        {QStringLiteral("hi"), QString(201, QLatin1Char('c')), false, "contact of 201"},
        {QStringLiteral("hi"), QString(200, QChar(0x4E2D)) + QStringLiteral("   "), true, "contact trimmed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(feedbackCanSubmit(c.content, c.contact, false), c.can) << c.why;
    EXPECT_FALSE(feedbackCanSubmit(QStringLiteral("hi"), {}, true)) << "while submitting";
    // Five UTF-16 units, three code points.
    EXPECT_EQ(feedbackCodePoints(kEmoji + kEmoji + QStringLiteral("a")), 3);
}

TEST(FeedbackRules, NamesAndExtensions)
{
    // A name without a usable extension becomes photo.jpg. In "a.b/IMG_2" the dot belongs to the
    // folder, and in "shot." nothing follows it, so both fall back. A usable name is trimmed but
    // keeps its folder and its case; only the extension is lowered.
    const struct
    {
        std::optional<QString> libraryName;
        QString name;
        QString extension;
    } cases[] = {
        {QStringLiteral(" IMG_1.JPG "), QStringLiteral("IMG_1.JPG"), QStringLiteral("jpg")},
        {QStringLiteral("a.b/IMG_2"), QStringLiteral("photo.jpg"), QStringLiteral("jpg")},
        {QStringLiteral("shot."), QStringLiteral("photo.jpg"), QStringLiteral("jpg")},
        {std::nullopt, QStringLiteral("photo.jpg"), QStringLiteral("jpg")},
        {QStringLiteral("dir/anim.GIF"), QStringLiteral("dir/anim.GIF"), QStringLiteral("gif")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(feedbackPickedName(c.libraryName), c.name);
        // Reads the extension from the cleaned name, not the library's, so the fallback rows
        // expect jpg.
        EXPECT_EQ(feedbackExtension(c.name), c.extension);
    }
    EXPECT_FALSE(feedbackExtensionAllowed(QStringLiteral("heic")));
    EXPECT_TRUE(feedbackExtensionAllowed(QStringLiteral("webp")));
}

TEST(FeedbackRules, StatusPills)
{
    const SkinPalette &palette = SkinPalette::snow();
    EXPECT_EQ(feedbackStatusStyle(QStringLiteral("accepted"), palette).label, QStringLiteral("已受理"));
    EXPECT_EQ(feedbackStatusStyle(QStringLiteral("fixed"), palette).text, QColor::fromRgba(0xFF2F6B49));
    EXPECT_EQ(feedbackStatusStyle(QStringLiteral("rejected"), palette).text, QColor::fromRgba(0xFFFA5151));
    // The match is exact, so "ACCEPTED" is as unknown as an empty string, and both look like a
    // pending report.
    for (const char *status : {"pending", "processing", "", "ACCEPTED"})
        EXPECT_EQ(feedbackStatusStyle(QString::fromLatin1(status), palette),
                  (FeedbackStatusStyle{QStringLiteral("待受理"), palette.textSecondary, palette.neutralFill}))
            << status;
}

// A library whose originals the test scripts by id.
class ScriptedLibrary final : public PhotoLibrary
{
public:
    // Keyed by the id the picker returns; an id that is absent stands for a photo that can't be
    // loaded.
    QHash<QString, PickedOriginal> originals;
    QCoro::Task<QList<PhotoAsset>> listRecent(int) override { co_return QList<PhotoAsset>(); }
    QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString) override { co_return std::nullopt; }
    // The id is taken by value, so the coroutine's frame holds its own copy and does not depend on
    // the caller's string.
    QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString id) override
    {
        if (!originals.contains(id))
            co_return std::nullopt;
        co_return originals.value(id);
    }
    QCoro::Task<PhotoPermission> checkPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<PhotoPermission> requestPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<void> openAppSettings() override { co_return; }
};

// Makes a real PNG rather than filler bytes, because the page tests wait for the thumbnails to
// decode.
QByteArray pngBytes(QColor colour = Qt::red)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage writes to an open device, and the buffer fills the byte array it was given.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds the fakes that the controller and page tests share. Each test gets a fresh fixture, so the
// recorded lists start empty.
class FeedbackForm : public ::testing::Test
{
protected:
    FeedbackForm()
    {
        // The bytes are a PNG although the name says gif, so a refusal can come only from the
        // name.
        library->originals.insert(QStringLiteral("gif"), {pngBytes(), QStringLiteral("anim.gif")});
        library->originals.insert(QStringLiteral("bare"), {pngBytes(), QStringLiteral("IMG_0001")});
        // Twelve good photos, p0 to p11, more than the nine a form may hold.
        for (int i = 0; i < 12; ++i)
            library->originals.insert(QStringLiteral("p%1").arg(i), {pngBytes(), QStringLiteral("p%1.png").arg(i)});
    }

    FeedbackPorts ports()
    {
        FeedbackPorts p;
        p.core = core;
        p.token = QStringLiteral("tok");
        // The blanks are deliberate: the test of the posted body expects the address without them.
        p.email = QStringLiteral(" me@example.test ");
        p.photos = library;
        // Notes how many places were offered, then returns all the picks even when they exceed
        // that number, so the controller has to enforce the limit itself.
        p.pickPhotos = [this](int free) -> QCoro::Task<QStringList> {
            freeAsked.append(free);
            co_return picks;
        };
        // Notes the size it was given. Unless a test sets compressAnswer, the result is 1000 bytes
        // under the old name plus ".png", so b.webp comes back as b.webp.png.
        p.compress = [this](QByteArray bytes, QString name) -> QCoro::Task<media::FeedbackImageFile> {
            compressed.append(bytes.size());
            co_return compressAnswer.value_or(media::FeedbackImageFile{QByteArray(1000, 'z'), name + QStringLiteral(".png"), {}});
        };
        p.platform = QStringLiteral("windows");
        return p;
    }

    // Snacks are recorded only for controllers made here. A page builds its own controller, whose
    // snacks do not reach this list.
    std::unique_ptr<FeedbackController> controller()
    {
        auto c = std::make_unique<FeedbackController>(ports());
        QObject::connect(c.get(), &FeedbackController::snack, [this](const QString &text) { snacks.append(text); });
        return c;
    }

    // Puts pictures in without the picker. It passes the whole limit as the free places, so it
    // suits a controller that holds none yet. Snacks are cleared at the end so that a test sees
    // just its own.
    void holdImages(FeedbackController &c, int count)
    {
        QList<PickedLocalFile> files;
        for (int i = 0; i < count; ++i)
            files.append({QStringLiteral("held%1.jpg").arg(i), {}, 0, pngBytes(), QStringLiteral("image/jpeg")});
        runTask(c.ingest(files, kFeedbackImageMax));
        snacks.clear();
    }

    // Must stay above core: members are initialised in order of declaration, and the client below
    // needs the server's address.
    test::FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    QStringList picks;
    QList<int> freeAsked;
    QList<qsizetype> compressed;
    // Left empty, the compressor succeeds with its small default; set, it returns exactly this
    // file.
    std::optional<media::FeedbackImageFile> compressAnswer;
    QStringList snacks;
};

TEST_F(FeedbackForm, PickingBeyondTheFreePlacesAddsWhatFitsAndSaysTheLimit)
{
    auto c = controller();
    holdImages(*c, 7);
    picks = {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};
    runTask(c->pickImages());
    // Seven are held, so 9 - 7 = 2 places are offered. The picker returns four; p0 and p1 fit, and
    // the other two bring up the limit message.
    EXPECT_EQ(freeAsked, QList<int>{2});
    ASSERT_EQ(c->images().size(), 9);
    EXPECT_EQ(c->images()[7].name, QStringLiteral("p0.png"));
    EXPECT_EQ(c->images()[8].name, QStringLiteral("p1.png"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("最多 9 张，单张 ≤10MiB")});
    EXPECT_EQ(c->imageLimitLine(), QStringLiteral("已选 9/9 · 最多 9 张，单张 ≤10MiB"));

    // Full: the picker does not open.
    runTask(c->pickImages());
    // Still the one call from before, while the second snack shows that the user was told why
    // nothing opened.
    EXPECT_EQ(freeAsked.size(), 1);
    EXPECT_EQ(snacks.size(), 2);
}

TEST_F(FeedbackForm, AGifIsSkippedAndANamelessPhotoIsAJpeg)
{
    auto c = controller();
    picks = {QStringLiteral("gif"), QStringLiteral("bare"), QStringLiteral("missing")};
    runTask(c->pickImages());
    // Of three picks one stays: the gif is refused, the missing original yields no file, and the
    // photo named IMG_0001 is kept as photo.jpg.
    ASSERT_EQ(c->images().size(), 1);
    EXPECT_EQ(c->images()[0].name, QStringLiteral("photo.jpg"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("图片仅支持 jpg、png、webp")});
}

TEST_F(FeedbackForm, OnlyPicturesAboveTenMiBAreCompressed)
{
    auto c = controller();
    // The limit is inclusive: exactly the maximum goes in untouched, and one byte more goes to the
    // compressor.
    const QByteArray exact(kFeedbackImageBytesMax, 'x');
    const QByteArray over(kFeedbackImageBytesMax + 1, 'y');
    runTask(c->ingest({{QStringLiteral("a.jpg"), {}, 0, exact, QStringLiteral("image/jpeg")},
                       {QStringLiteral("b.webp"), {}, 0, over, std::nullopt},
                       {QStringLiteral("empty.png"), {}, 0, QByteArray(), std::nullopt}},
                      9));
    EXPECT_EQ(compressed, QList<qsizetype>{kFeedbackImageBytesMax + 1});
    ASSERT_EQ(c->images().size(), 2);
    EXPECT_EQ(c->images()[0].bytes.size(), kFeedbackImageBytesMax);
    EXPECT_EQ(c->images()[0].name, QStringLiteral("a.jpg"));
    EXPECT_EQ(c->images()[1].name, QStringLiteral("b.webp.png"));
    // No type was given for this file, and its type now agrees with the compressed name, not with
    // the webp it came from.
    EXPECT_EQ(c->images()[1].mime, QStringLiteral("image/png"));
    // The empty file is dropped with a reason, and does not stop the two before it from being
    // kept.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("图片为空")});

    // Still too large after shrinking: the size reason outranks every other.
    snacks.clear();
    // Five bytes over the limit even after shrinking, so this file can't be added.
    compressAnswer = media::FeedbackImageFile{QByteArray(kFeedbackImageBytesMax + 5, 'q'), QStringLiteral("c.png"),
                                              {{2560, 1920, 0.82, kFeedbackImageBytesMax + 5}}};
    runTask(c->ingest({{QStringLiteral("anim.gif"), {}, 0, pngBytes(), std::nullopt},
                       {QStringLiteral("c.png"), {}, 0, over, std::nullopt}},
                      7));
    EXPECT_EQ(c->images().size(), 2);
    // Two files fail for different reasons, yet one snack appears. The gif comes first in the
    // list, so the choice goes by weight of reason, not by order.
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_TRUE(snacks[0].startsWith(QStringLiteral("图片压缩后仍超过 10MiB，未加入（"))) << snacks[0].toStdString();
}

// The size of 42 differs from the length of the test pictures, so a posted 42 must have come from
// this reply.
FakeReply uploaded(const char *url) { return FakeReply::ok(QByteArray(R"({"url":")") + url + R"(","size_bytes":42})"); }

TEST_F(FeedbackForm, AFailedUploadPostsNothingAndKeepsThePictures)
{
    auto c = controller();
    holdImages(*c, 3);
    c->setContent(QStringLiteral("  界面卡顿  "));
    // The second of three uploads fails. Two requests in the count below show that uploads go one
    // after another and that the third is not tried.
    server.on(QStringLiteral("POST /api/v1/files"),
              QList<FakeReply>{uploaded("/f/1.jpg"), FakeReply::json(500, R"({"code":"E","msg":"存储故障"})"),
                               uploaded("/f/3.jpg")});
    // Scripted although it must stay unused, so a feedback post sent by mistake would be answered
    // and counted.
    server.on(QStringLiteral("POST /api/v1/feedback"), FakeReply::ok());
    runTask(c->submit());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/files")), 2);
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/feedback")), 0);
    EXPECT_EQ(c->images().size(), 3);
    // Blanks included: trimming is for the posted body, and the user's own text stays as typed for
    // another try.
    EXPECT_EQ(c->content(), QStringLiteral("  界面卡顿  "));
    EXPECT_FALSE(c->submitting());
    EXPECT_FALSE(c->uploading());
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_TRUE(snacks[0].startsWith(QStringLiteral("图片上传失败，反馈未提交："))) << snacks[0].toStdString();
}

TEST_F(FeedbackForm, TheFeedbackGoesOutAfterItsPicturesWithTheRunningVersion)
{
    auto c = controller();
    holdImages(*c, 2);
    c->setContent(QStringLiteral(" 好用 ") + kEmoji);
    server.on(QStringLiteral("POST /api/v1/files"), QList<FakeReply>{uploaded("/f/1.jpg"), uploaded("/f/2.jpg")});
    server.on(QStringLiteral("POST /api/v1/feedback"), FakeReply::ok());
    bool sent = false;
    QObject::connect(c.get(), &FeedbackController::sent, [&] { sent = true; });
    runTask(c->submit());
    ASSERT_TRUE(sent);
    EXPECT_TRUE(snacks.isEmpty());
    // The post follows both uploads, so the last recorded request is the feedback itself.
    const auto body = nlohmann::ordered_json::parse(server.last().body.toStdString());
    // The outer blanks are gone, and the four bytes are the emoji in UTF-8.
    EXPECT_EQ(body["content"], "好用 \xF0\x9F\x98\x80");
    EXPECT_EQ(body["contact"], "me@example.test") << "the account e-mail stands in for an empty contact";
    EXPECT_EQ(body["platform"], "windows");
    EXPECT_EQ(body["app_version"], kRunningVersion);
    ASSERT_EQ(body["images"].size(), 2u);
    // The server gave a path, "/f/2.jpg", and the body carries it as a full address. The name is
    // still the local one.
    EXPECT_EQ(body["images"][1]["url"], (server.baseUrl() + QStringLiteral("/f/2.jpg")).toStdString());
    EXPECT_EQ(body["images"][1]["name"], "held1.jpg");
    EXPECT_EQ(body["images"][1]["size"], 42);
}

// A session taken over elsewhere must end the submission without a snack, whichever request hears
// of it first: the post in the first half, the upload in the second.
TEST_F(FeedbackForm, AReplacedSessionShowsNothing)
{
    auto c = controller();
    c->setContent(QStringLiteral("hi"));
    server.on(QStringLiteral("POST /api/v1/feedback"),
              FakeReply::json(401, R"({"code":"SESSION_REPLACED","msg":"已在别处登录"})"));
    runTask(c->submit());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/feedback")), 1);
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_FALSE(c->submitting());

    // With a picture held, the next submission begins with an upload, so the refusal arrives on
    // the other route.
    holdImages(*c, 1);
    server.on(QStringLiteral("POST /api/v1/files"),
              FakeReply::json(401, R"({"code":"SESSION_REPLACED","msg":"已在别处登录"})"));
    runTask(c->submit());
    EXPECT_TRUE(snacks.isEmpty());
}

// The page goes while its picture uploads: the submission still finishes, nothing touches the
// page.
TEST_F(FeedbackForm, ThePageDestroyedMidUploadLetsTheSubmissionFinish)
{
    test::ShotFont font;
    // Holds the upload open, which gives the test time to look at the uploading state and then
    // delete the page.
    server.on(QStringLiteral("POST /api/v1/files"), FakeReply::never());
    server.on(QStringLiteral("POST /api/v1/feedback"), FakeReply::ok());
    auto *page = new FeedbackPage(ports(), nullptr, ovixSnowTheme());
    page->resize(420, 860);
    page->show();
    holdImages(page->controller(), 1);
    page->controller().setContent(QStringLiteral("hi"));
    // The task is not awaited here; it has to carry on by itself while the test works on the page.
    page->controller().submit();
    // Waits until the upload has reached the server, so the deletion falls in the middle of it.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/files")) == 1; }));
    EXPECT_TRUE(page->controller().uploading());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("feedbackUploadLabel"))->text(), QStringLiteral("正在上传图片 1/1"));
    EXPECT_EQ(page->findChild<OvixButton *>(QStringLiteral("feedbackSubmit"))->text(), QStringLiteral("提交中"));
    // Pictures can't be taken out while they are being sent.
    EXPECT_FALSE(page->thumbs()[0]->removeButton()->isEnabled());
    EXPECT_TRUE(test::shotShowsContent(*page, QStringLiteral("phone_feedback_uploading.png")));
    delete page;
    // Answers after the page is gone. The feedback post must still follow, so the rest of the
    // submission can't lean on the page.
    server.answerHeld(uploaded("/f/1.jpg"));
    EXPECT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/feedback")) == 1; }));
}

TEST_F(FeedbackForm, PageShowsCounterPicturesAndUpload)
{
    test::ShotFont font;
    FeedbackPage page(ports(), nullptr, ovixSnowTheme());
    page.resize(420, 860);
    page.show();
    // 2000 letters and one emoji give 2001, just over: the text is kept and counted, but turns to
    // the danger colour and blocks submitting.
    page.controller().setContent(QString(2000, QLatin1Char('a')) + kEmoji);
    auto *count = page.findChild<QLabel *>(QStringLiteral("feedbackCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("2001/2000"));
    EXPECT_EQ(count->palette().color(QPalette::WindowText), ovixSnowTheme().colours().danger);
    EXPECT_FALSE(page.controller().canSubmit());
    page.controller().setContent(QStringLiteral("页面偶尔卡顿，切换会话时明显。"));
    holdImages(page.controller(), 3);
    ASSERT_EQ(page.thumbs().size(), 3);
    // The decoded picture is not there at once when a thumbnail appears, so the test waits for it.
    EXPECT_TRUE(spinUntil([&] { return !page.thumbs()[2]->image().isNull(); }));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("feedbackImageLimit"))->text(),
              QStringLiteral("已选 3/9 · 最多 9 张，单张 ≤10MiB"));
    // Removing the first keeps the others' decoded pictures.
    page.thumbs()[0]->removeButton()->click();
    ASSERT_EQ(page.thumbs().size(), 2);
    // Checked without a wait: the former third thumbnail is now second and still has its picture,
    // so the row was not built afresh.
    EXPECT_FALSE(page.thumbs()[1]->image().isNull());
    spinUntil([] { return false; }, std::chrono::milliseconds(30)); // children added to a shown page show queued
    EXPECT_TRUE(test::shotShowsContent(page, QStringLiteral("phone_feedback_page.png")));
}

// Opened the way the me page opens it: typed, history visited, sent; the page leaves its stack
// and thanks the user on the page beneath.
TEST_F(FeedbackForm, OpenedOnTheStackItSendsAndCloses)
{
    test::ShotFont font;
    server.on(QStringLiteral("GET /api/v1/feedback/mine"), FakeReply::ok(R"({"items":[]})"));
    server.on(QStringLiteral("POST /api/v1/feedback"), FakeReply::ok());
    PageStack stack;
    stack.resize(420, 860);
    // A plain widget on the stack stands for the page beneath; pushing from it must find the stack
    // it sits in.
    auto *root = new QWidget;
    stack.setRoot(root);
    stack.show();
    pushFeedbackPage(root, FeedbackPageArgs{core, SessionInfo{QStringLiteral("alice"), QStringLiteral("tok"),
                                                              QStringLiteral("alice@example.test")},
                                            library, nullptr, ovixSnowTheme()});
    auto *page = dynamic_cast<FeedbackPage *>(stack.top()->page());
    ASSERT_TRUE(page);
    auto *submit = page->findChild<OvixButton *>(QStringLiteral("feedbackSubmit"));
    // An empty form leaves the button without an action; text typed into the field, not set on the
    // controller, must bring it to life.
    EXPECT_FALSE(submit->hasAction());
    page->findChild<QPlainTextEdit *>(QStringLiteral("feedbackContent"))->setPlainText(QStringLiteral("建议增加夜间模式"));
    EXPECT_TRUE(submit->hasAction());

    page->findChild<OvixButton *>(QStringLiteral("feedbackHistoryEntry"))->click();
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<FeedbackHistoryPage *>(stack.top()->page()) != nullptr; }));
    auto *history = dynamic_cast<FeedbackHistoryPage *>(stack.top()->page());
    // The empty text is looked for after loading ends, since an unfinished load can't yet tell
    // that there is nothing.
    ASSERT_TRUE(spinUntil([&] { return !history->controller().loading(); }));
    auto *empty = history->findChild<QLabel *>(QStringLiteral("feedbackHistoryEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("还没有反馈"));
    stack.pop();
    // The same form object is back on top, so the typed text is still there for the submission.
    ASSERT_EQ(stack.top()->page(), page);

    submit->click();
    // Depth 1 means that the form has left the stack after sending and the root is showing again.
    ASSERT_TRUE(spinUntil([&] { return stack.depth() == 1; }));
    const auto body = nlohmann::ordered_json::parse(server.last().body.toStdString());
    EXPECT_EQ(body["contact"], "alice@example.test");
    // Without pictures the key is left out rather than sent as an empty list.
    EXPECT_FALSE(body.contains("images"));
    QStringList toasts;
    // The toast has no meta-object of its own: look at every widget.
    for (QWidget *widget : stack.findChildren<QWidget *>()) {
        if (auto *toast = dynamic_cast<OvixToast *>(widget))
            toasts.append(toast->text());
    }
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已收到你的反馈，感谢！")});
}

// Builds one reply with ids from "from" to from + count - 1. The status and extras follow from id
// % 5: id 6 is accepted and has a note, id 7 is fixed and has a picture. Without a next value the
// cursor key is absent, which marks the last page.
QByteArray historyPage(int from, int count, std::optional<int> next)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    const char *statuses[] = {"pending", "accepted", "fixed", "rejected", "triaged"};
    for (int i = from; i < from + count; ++i) {
        nlohmann::ordered_json item = {{"id", i},
                                       {"content", "第 " + std::to_string(i) + " 条反馈：会话列表滑动时偶尔卡顿"},
                                       {"status", statuses[i % 5]},
                                       {"created_at", "2024-03-07T08:05:00Z"}};
        if (i % 5 == 1)
            item["note"] = "  已记录，下个版本处理  ";
        if (i % 5 == 2)
            item["images"] = {{{"url", "https://img.example.test/a.png"}}};
        items.push_back(item);
    }
    nlohmann::ordered_json data = {{"items", items}};
    if (next)
        data["next_cursor"] = *next;
    return QByteArray::fromStdString(data.dump());
}

TEST_F(FeedbackForm, HistoryLoadsTheNextPageOnceNearTheEnd)
{
    test::ShotFont font;
    server.on(QStringLiteral("GET /api/v1/feedback/mine"), [](const test::RecordedRequest &request) {
        // Tells the pages apart by the cursor: without one come ids 1 to 20 and cursor 21, with
        // one come ids 21 to 25 and no cursor.
        const bool first = !request.query.hasQueryItem(QStringLiteral("cursor"));
        return first ? FakeReply::ok(historyPage(1, 20, 21)) : FakeReply::ok(historyPage(21, 5, std::nullopt));
    });
    FeedbackHistoryPage page(core, QStringLiteral("tok"), nullptr, ovixSnowTheme());
    page.resize(420, 860);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.controller().items().size() == 20; }));
    // The first request carries no cursor at all, not an empty one.
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=20"));
    auto *status = page.findChild<QLabel *>(QStringLiteral("feedbackHistoryStatus-5"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("待受理")) << "an unknown status waits";
    spinUntil([] { return false; }, std::chrono::milliseconds(30)); // children added to a shown page show queued
    EXPECT_TRUE(test::shotShowsContent(page, QStringLiteral("phone_feedback_history.png")));

    QScrollBar *bar = page.list()->verticalScrollBar();
    // The range grows once the cards are laid out. It has to exceed 200 so that the next position
    // lies inside the list.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 200; }));
    bar->setValue(bar->maximum() - 200);
    EXPECT_FALSE(page.controller().inFlight()) << "still far from the end";
    // Both moves fall near the end before any reply can be handled, yet the total below is two
    // requests: a load under way blocks another.
    bar->setValue(bar->maximum() - 48);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(spinUntil([&] { return page.controller().items().size() == 25; }));
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/feedback/mine")), 2);
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("cursor=21&limit=20"));
    // The last page brought no cursor, so reaching the end again starts nothing.
    EXPECT_FALSE(page.controller().nextCursor());
    bar->setValue(bar->maximum());
    EXPECT_FALSE(page.controller().inFlight());
}

TEST_F(FeedbackForm, HistoryFailureKeepsItemsAndThePageCanGoMidLoad)
{
    // Used in order: the first load gets two items and a cursor, the second gets the failure.
    server.on(QStringLiteral("GET /api/v1/feedback/mine"),
              QList<FakeReply>{FakeReply::ok(historyPage(1, 2, 3)), FakeReply::json(500, R"({"code":"E","msg":"忙"})")});
    {
        // The page is not shown here, and still loads from its construction. That is also why
        // visibility is asked relative to the page below.
        FeedbackHistoryPage history(core, QStringLiteral("tok"), nullptr, ovixSnowTheme());
        ASSERT_TRUE(spinUntil([&] { return history.controller().items().size() == 2; }));
        history.findChild<OvixButton *>(QStringLiteral("feedbackHistoryMore"))->click();
        ASSERT_TRUE(spinUntil([&] { return history.controller().error().has_value(); }));
        // A failed load adds an error beneath the list and leaves what was already loaded in
        // place.
        EXPECT_EQ(history.controller().items().size(), 2);
        EXPECT_TRUE(history.findChild<QWidget *>(QStringLiteral("feedbackHistoryCard-2")));
        auto *error = history.findChild<QLabel *>(QStringLiteral("feedbackHistoryError"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isVisibleTo(&history));
        EXPECT_FALSE(error->text().isEmpty());
        EXPECT_FALSE(history.findChild<QLabel *>(QStringLiteral("feedbackHistoryEmpty")));
    }

    server.on(QStringLiteral("GET /api/v1/feedback/mine"), FakeReply::never());
    auto *page = new FeedbackHistoryPage(core, QStringLiteral("tok"), nullptr, ovixSnowTheme());
    // The count runs over the whole test: two requests came from the page above, so the third is
    // this one's.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/feedback/mine")) == 3; }));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("feedbackHistoryLoading"))->isVisibleTo(page));
    delete page;
    server.answerHeld(FakeReply::ok(historyPage(1, 2, std::nullopt)));
    // Gives the late reply time to arrive with the page already deleted. Nothing is asserted; the
    // test passes if the reply touches no freed page and causes no crash.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
}

} // namespace
} // namespace orvane
