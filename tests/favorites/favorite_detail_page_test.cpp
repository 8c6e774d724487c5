#include "core/api/io_core_client.h"
#include "favorite_im_storage.h"
#include "favorites/detail/favorite_detail_page.h"
#include "favorites/detail/favorite_picture_view.h"
#include "im/favourites/favourite_source_hints.h"
#include "fake_server.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "update/url_opener.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Runs several rounds because a resumed coroutine posts events of its own. Deferred deletions are
// sent explicitly, since processEvents() leaves them pending outside a running event loop and a
// popped page would otherwise live on.
void detailPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A null widget is reported as a failure and not clicked, so a find() can be passed in directly.
// ASSERT leaves this helper alone, and the calling test goes on.
void detailClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    detailPump();
}

// Records what it is asked to open instead of starting a browser.
class RecordingBrowser final : public UrlOpener
{
public:
    QCoro::Task<void> open(QUrl url) override
    {
        opened << url;
        co_return;
    }
    QList<QUrl> opened;
};

// Instants count microseconds, hence the factor 1000 on Qt's milliseconds. The time is 10:30 on
// the local clock, so the day the page shows is the day given here whatever the machine's time
// zone.
Instant localInstant(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 30), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

// The way back from localInstant(): microseconds to milliseconds, written in UTC as a server
// would. Parts of a second are dropped, which loses nothing for 10:30:00.
QString isoOf(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(instant / 1000, Qt::UTC).toString(Qt::ISODate);
}

// One flat colour is enough, since the tests look at size and state. The format decides the
// weight: a PNG of a flat colour is tiny, while a BMP grows with the number of pixels.
QByteArray pictureBytes(int side, const char *format)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0x3B, 0x82, 0xC4));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class FavoriteDetailPageTest : public ::testing::Test
{
protected:
    FavoriteDetailPageTest()
    {
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        window.show();
    }

    ~FavoriteDetailPageTest() override
    {
        // A call still held answers now, so that no frame outlives the test.
        server.answerHeld(FakeReply::json(503, "{}"));
        detailPump();
        // Deleting the stack before the members go, with a pump after it, lets work that was
        // waiting on the pages end while the client and the server still exist.
        delete stack;
        detailPump();
    }

    // The smallest item the server can answer with. Its created_at of 2026/3/7 is the date the
    // page shows when no message time is known.
    static QJsonObject itemJson(qint64 id, const QString &kind)
    {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("fav_type"), kind},
                           {QStringLiteral("created_at"), isoOf(localInstant(2026, 3, 7))}};
    }

    static FakeReply okItem(const QJsonObject &item)
    {
        return FakeReply::ok(QJsonDocument(item).toJson(QJsonDocument::Compact));
    }

    // Sets up the three requests the page makes for one favourite. Each PATCH reply is built from
    // the original `item` plus the fields just sent, so a change made by one PATCH is not in the
    // reply to the next, and GET keeps answering with the original.
    void serve(qint64 id, const QJsonObject &item)
    {
        server.on(QStringLiteral("GET /api/v1/favorites/%1").arg(id), okItem(item));
        server.on(QStringLiteral("PATCH /api/v1/favorites/%1").arg(id), [item](const RecordedRequest &request) {
            QJsonObject changed = item;
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            for (auto it = body.begin(); it != body.end(); ++it)
                changed.insert(it.key(), it.value());
            return okItem(changed);
        });
        server.on(QStringLiteral("DELETE /api/v1/favorites/%1").arg(id), FakeReply::ok());
    }

    // Copies `pick` as it is now, so a test must set it before it opens the page.
    FavoriteDetailArgs args(const FavoriteItem &initial)
    {
        FavoriteDetailArgs made;
        made.client = client;
        made.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        made.favoriteId = initial.id;
        made.initialItem = initial;
        made.opener = browser;
        made.pickTarget = pick;
        // The loopback server stands in for the allowed media hosts.
        const QString base = server.baseUrl();
        // The slash ends the match at the port: without it a base ending in ":80" would also let
        // ":8080" through.
        made.picture.allowed = [base](const QString &url) { return url.startsWith(base + QStringLiteral("/")); };
        return made;
    }

    // The pointer is good until the page is popped and events are pumped. Opening again without a
    // pop puts the new page on top of the old one, and `pushed` then follows the new one.
    FavoriteDetailPage *open(const FavoriteItem &initial)
    {
        auto *page = new FavoriteDetailPage(args(initial));
        pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("favoriteDetail")}));
        detailPump();
        return page;
    }

    // The fallback to the whole window reaches controls that are not inside the top page. With
    // several pages on the stack it can also find a control of a page below, so a null result says
    // most when one page is open.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        // The page on top first: pages under it keep their own controls.
        if (QWidget *top = stack->top() ? stack->top()->page() : nullptr)
            if (T *found = top->findChild<T *>(key))
                return found;
        return window.findChild<T *>(key);
    }

    // The line is read through its accessible name, and a line that is absent or hidden gives an
    // empty string.
    QString subtitle() const
    {
        QWidget *line = find(QStringLiteral("favoriteDetailSource"));
        return line && line->isVisible() ? line->accessibleName() : QString();
    }

    QStringList toasts() const
    {
        QStringList texts;
        for (const QWidget *shown : window.findChildren<QWidget *>()) {
            const auto *toast = dynamic_cast<const OvixToast *>(shown);
            // A toast on its way out is skipped, so a message already being dismissed does not
            // count as shown.
            if (toast && !toast->leaving())
                texts.append(toast->text());
        }
        return texts;
    }

    ShotFont font;
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    FavoriteTargetPick pick;
    QWidget window;
    PageStack *stack = nullptr;
    std::unique_ptr<Started<QVariant>> pushed;
};

// The target is taken by value, so it lives in the coroutine's own frame and does not depend on
// the lambda that started it.
QCoro::Task<std::optional<ForwardTarget>> chosenTarget(std::optional<ForwardTarget> target) { co_return target; }

// A conversationId of 0 stands for a group that has no conversation yet, which the forward test
// expects to be refused.
ForwardTarget teamTarget(qint64 conversationId)
{
    TeamDirectoryEntry team;
    team.name = QStringLiteral("周末爬山群");
    team.conversationId = conversationId;
    return ForwardTarget{team, std::nullopt};
}

// What a list knows at the least: id, kind and creation time. Texts, addresses and sources that a
// test sees beyond these came from the server or from a remembered source.
FavoriteItem listed(qint64 id, const QString &kind)
{
    FavoriteItem item;
    item.id = id;
    item.favType = kind;
    item.createdAt = localInstant(2026, 3, 7);
    return item;
}

TEST_F(FavoriteDetailPageTest, ChatFavouriteNamesItsSourceAndARefreshKeepsWhatWasShown)
{
    // Made from a group chat: the server keeps neither the conversation's name nor the time.
    rememberFavoriteSource(7301, localInstant(2025, 11, 30), QStringLiteral("周末爬山群"));
    QJsonObject chat = itemJson(7301, QStringLiteral("text"));
    chat.insert(QStringLiteral("source"), QStringLiteral("group"));
    chat.insert(QStringLiteral("content"), QStringLiteral("集合时间改到八点"));
    serve(7301, chat);
    open(listed(7301, QStringLiteral("text")));
    // Name and date both come from the remembered source: without it the line would fall back to
    // the group label and to the creation date, 2026/3/7.
    EXPECT_EQ(subtitle(), QStringLiteral("来自 周末爬山群 2025/11/30"));
    ASSERT_TRUE(find<QLabel>(QStringLiteral("favoriteDetail-content")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-content"))->text(), QStringLiteral("集合时间改到八点"));
    EXPECT_FALSE(find(QStringLiteral("favoriteDetail-title")));

    // The list knew the name and time; the server's refresh lacks them.
    FavoriteItem known = listed(7302, QStringLiteral("link"));
    known.sourceName = QStringLiteral("老同学");
    known.messageAt = localInstant(2024, 1, 2);
    QJsonObject thin = itemJson(7302, QStringLiteral("link"));
    thin.insert(QStringLiteral("url"), QStringLiteral("https://example.org/a"));
    serve(7302, thin);
    open(known);
    // The request must have reached the server before the check, or the line would be read while
    // the page still shows the list's own item.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/favorites/7302")) == 1; }));
    detailPump();
    EXPECT_EQ(subtitle(), QStringLiteral("来自 老同学 2024/1/2"));
    // The list's item had no address, so this label proves that the server's reply was applied and
    // that the name and time above outlived it.
    ASSERT_TRUE(find<QLabel>(QStringLiteral("favoriteDetail-url")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-url"))->text(), QStringLiteral("https://example.org/a"));
}

// Covers the fallbacks of the source line: "group" without a remembered name reads as 群聊, and a
// source of blanks as 收藏. The file has no title, so its name is the last part of the address with
// the closing slash ignored, and 1536 / 1024 gives 1.5 KB.
TEST_F(FavoriteDetailPageTest, GroupAndBlankSourcesFallBackAndAFileIsNamedFromItsAddress)
{
    QJsonObject file = itemJson(7311, QStringLiteral("file"));
    file.insert(QStringLiteral("source"), QStringLiteral("group"));
    file.insert(QStringLiteral("url"), QStringLiteral("https://files.example.org/d/report.pdf/"));
    file.insert(QStringLiteral("size_bytes"), 1536);
    serve(7311, file);
    open(listed(7311, QStringLiteral("file")));
    EXPECT_EQ(subtitle(), QStringLiteral("来自 群聊 2026/3/7"));
    ASSERT_TRUE(find<QLabel>(QStringLiteral("favoriteDetail-fileName")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-fileName"))->text(), QStringLiteral("report.pdf"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-size"))->text(), QStringLiteral("大小：1.5 KB"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-kind"))->text(), QStringLiteral("文件"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_file.png")));

    QJsonObject blank = itemJson(7312, QStringLiteral("text"));
    blank.insert(QStringLiteral("source"), QStringLiteral("  "));
    serve(7312, blank);
    open(listed(7312, QStringLiteral("text")));
    EXPECT_EQ(subtitle(), QStringLiteral("来自 收藏 2026/3/7"));
}

TEST_F(FavoriteDetailPageTest, AnEmptyRenameSendsAnEmptyTitleAndTagsSendOnlyTags)
{
    QJsonObject link = itemJson(7321, QStringLiteral("link"));
    link.insert(QStringLiteral("title"), QStringLiteral("旧标题"));
    link.insert(QStringLiteral("url"), QStringLiteral("https://example.org/b"));
    serve(7321, link);
    open(listed(7321, QStringLiteral("link")));
    ASSERT_TRUE(find(QStringLiteral("favoriteDetail-title")));

    detailClick(find(QStringLiteral("favoriteDetail-rename")));
    auto *field = find<QLineEdit>(QStringLiteral("favoriteRename-input"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("旧标题"));
    EXPECT_EQ(field->maxLength(), 255);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_rename.png")));
    // Blanks are trimmed away and the empty title is still sent, because that is how a title is
    // removed. Comparing the whole body also shows that no other field goes along.
    field->setText(QStringLiteral("   "));
    detailClick(find(QStringLiteral("favoriteRename-save")));
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("PATCH /api/v1/favorites/7321")) == 1; }));
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object(), QJsonObject({{QStringLiteral("title"), QString()}}));
    // The title line goes once the reply with the empty title has been applied, so this waits for
    // the answer and not just for the request.
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("favoriteDetail-title")); }));

    detailClick(find(QStringLiteral("favoriteDetail-tags")));
    field = find<QLineEdit>(QStringLiteral("favoriteTags-input"));
    ASSERT_TRUE(field);
    // The outer blanks are trimmed, while the comma and the space between the two tags stay as
    // typed.
    field->setText(QStringLiteral(" 工作, 待读 "));
    detailClick(find(QStringLiteral("favoriteTags-save")));
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("PATCH /api/v1/favorites/7321")) == 2; }));
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object(),
              QJsonObject({{QStringLiteral("tags"), QStringLiteral("工作, 待读")}}));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("favoriteDetail-tagsLine")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("favoriteDetail-tagsLine"))->text(), QStringLiteral("标签：工作, 待读"));

    // A cancelled sheet sends nothing.
    detailClick(find(QStringLiteral("favoriteDetail-rename")));
    detailClick(find(QStringLiteral("favoriteRename-cancel")));
    detailPump();
    // Still the two requests from before: the save of the title and the save of the tags.
    EXPECT_EQ(server.count(QStringLiteral("PATCH /api/v1/favorites/7321")), 2);
}

TEST_F(FavoriteDetailPageTest, DeleteAsksFirstAndClosesWithTrueOnlyWhenTheServerDeleted)
{
    serve(7331, itemJson(7331, QStringLiteral("text")));
    FavoriteDetailPage *page = open(listed(7331, QStringLiteral("text")));
    // Turns null if the page is deleted, so the checks below can tell whether it survived a cancel
    // or a failure.
    QPointer<FavoriteDetailPage> held(page);

    detailClick(find(QStringLiteral("favoriteDetail-delete")));
    ASSERT_TRUE(find(QStringLiteral("favoriteDelete-cancel")));
    detailClick(find(QStringLiteral("favoriteDelete-cancel")));
    detailPump();
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/favorites/7331")), 0);
    EXPECT_TRUE(held);

    // A failed delete keeps the page and says why.
    server.on(QStringLiteral("DELETE /api/v1/favorites/7331"),
              QList<FakeReply>{FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"), FakeReply::ok()});
    // The two replies set above are used in order: this attempt gets the 500 and the one after it
    // the success.
    detailClick(find(QStringLiteral("favoriteDetail-delete")));
    detailClick(find(QStringLiteral("favoriteDelete-confirm")));
    // The toast is the sign that the failure has arrived. Checking the page before that would
    // prove nothing, as it is open while the request runs too.
    ASSERT_TRUE(spinUntil([&] { return !toasts().isEmpty(); }));
    EXPECT_TRUE(held);
    EXPECT_FALSE(pushed->done());

    detailClick(find(QStringLiteral("favoriteDetail-delete")));
    detailClick(find(QStringLiteral("favoriteDelete-confirm")));
    ASSERT_TRUE(pushed->waitDone());
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/favorites/7331")), 2);
    // True tells the caller that the favourite no longer exists. It is given after the server's
    // success and not after the confirmation alone.
    EXPECT_EQ(pushed->value()->toBool(), true);
}

// An address is handed to the browser if its scheme is http or https. Other schemes open nothing
// and are answered with a toast, so the press does not seem to be ignored.
TEST_F(FavoriteDetailPageTest, OnlyWebLinksReachTheBrowser)
{
    const struct
    {
        QString url;
        bool opens;
    } cases[] = {
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("https://example.org/x?q=1"), true},
        {QStringLiteral("http://example.org/"), true},
    };
    qint64 id = 7341;
    for (const auto &c : cases) {
        QJsonObject link = itemJson(id, QStringLiteral("link"));
        link.insert(QStringLiteral("url"), c.url);
        link.insert(QStringLiteral("title"), QStringLiteral("周末路线"));
        link.insert(QStringLiteral("tags"), QStringLiteral("出行, 待读"));
        serve(id, link);
        FavoriteItem item = listed(id, QStringLiteral("link"));
        // The address is in the list's item as well as in the server's reply, so the button has
        // the same target before and after the refresh.
        item.url = c.url;
        open(item);
        // The browser is shared by the cases, so its record is emptied before each press; the
        // sizes 0 and 1 then belong to this case.
        browser->opened.clear();
        if (c.url.startsWith(QStringLiteral("https")))
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_link.png")));
        detailClick(find(QStringLiteral("favoriteDetail-openLink")));
        detailPump();
        EXPECT_EQ(browser->opened.size(), c.opens ? 1 : 0) << c.url.toStdString();
        if (!c.opens)
            EXPECT_TRUE(toasts().contains(QStringLiteral("只能在浏览器打开 http 或 https 链接"))) << c.url.toStdString();
        // Takes the page away, so the next case's page lies on the root again and find() cannot
        // meet this one's controls.
        stack->pop();
        detailPump();
        ++id;
    }
}

TEST_F(FavoriteDetailPageTest, PictureLoadsThroughTheBoundedDownloadSmallAndLarge)
{
    const struct
    {
        QString path;
        QByteArray bytes;
    } pictures[] = {
        {QStringLiteral("/files/small.png"), pictureBytes(64, "PNG")},
        // Over 1 MiB: decoded off the UI thread.
        {QStringLiteral("/files/large.bmp"), pictureBytes(700, "BMP")},
    };
    // Guards the premise of the second case: 700 × 700 pixels at three bytes or more give at least
    // 1'470'000 bytes, above 1'048'576. A smaller picture would quietly test the same path twice.
    ASSERT_GT(pictures[1].bytes.size(), 1048576);
    qint64 id = 7351;
    for (const auto &p : pictures) {
        server.on(QStringLiteral("GET ") + p.path, FakeReply{200, p.bytes, {{"Content-Type", "image/png"}}});
        QJsonObject image = itemJson(id, QStringLiteral("image"));
        // Relative: loaded from the server's base.
        image.insert(QStringLiteral("url"), p.path);
        serve(id, image);
        FavoriteDetailPage *page = open(listed(id, QStringLiteral("image")));
        // The state turns ready first and the view follows through events, so the test waits for
        // the state, pumps, and then looks at the view.
        ASSERT_TRUE(spinUntil([&] { return page->state()->picture() == FavoriteDetailState::Picture::ready; }))
            << p.path.toStdString();
        detailPump();
        ASSERT_TRUE(page->picture());
        EXPECT_EQ(page->picture()->look(), FavoritePictureView::Look::ready);
        if (id == 7351)
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_picture.png")));
        stack->pop();
        detailPump();
        ++id;
    }
}

// Different failures end in the same placeholder with the same text; an item without an address
// has a text of its own, as nothing was tried.
TEST_F(FavoriteDetailPageTest, PictureFailuresShowThePlaceholder)
{
    // Refused by the allow rule, a missing file, bytes that are no picture, no address at all.
    server.on(QStringLiteral("GET /files/broken.png"), FakeReply{200, QByteArray("not a picture"), {}});
    const struct
    {
        QString url;
        QString text;
    } cases[] = {
        {QStringLiteral("https://elsewhere.example/x.png"), QStringLiteral("图片加载失败")},
        {QStringLiteral("/files/missing.png"), QStringLiteral("图片加载失败")},
        {QStringLiteral("/files/broken.png"), QStringLiteral("图片加载失败")},
        {QString(), QStringLiteral("无图片地址")},
    };
    qint64 id = 7361;
    for (const auto &c : cases) {
        QJsonObject image = itemJson(id, QStringLiteral("image"));
        // For the last case the key is left out of the reply altogether, instead of being sent as
        // an empty string.
        if (!c.url.isEmpty())
            image.insert(QStringLiteral("url"), c.url);
        serve(id, image);
        FavoriteDetailPage *page = open(listed(id, QStringLiteral("image")));
        // The view is tested for null before its look is read, because it may not exist yet in the
        // first rounds of the wait.
        ASSERT_TRUE(spinUntil([&] {
            return page->picture() && page->picture()->look() == FavoritePictureView::Look::placeholder;
        })) << c.url.toStdString();
        EXPECT_EQ(page->picture()->placeholderText(), c.text) << c.url.toStdString();
        stack->pop();
        detailPump();
        ++id;
    }
}

TEST_F(FavoriteDetailPageTest, ClosedMidLoadChangesNothing)
{
    // The detail and the picture never answer while the page is open.
    server.on(QStringLiteral("GET /api/v1/favorites/7371"), FakeReply::never());
    server.on(QStringLiteral("GET /files/slow.png"), FakeReply::never());
    FavoriteItem image = listed(7371, QStringLiteral("image"));
    // The address is in the list's item, so the picture starts to load although the detail request
    // gets no answer.
    image.url = QStringLiteral("/files/slow.png");
    FavoriteDetailPage *page = open(image);
    // The page has to be closed with the download under way, so the test first waits until the
    // server has seen the request.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /files/slow.png")) == 1; }));
    EXPECT_EQ(page->picture()->look(), FavoritePictureView::Look::loading);
    stack->pop();
    detailPump();
    ASSERT_TRUE(pushed->waitDone());
    // An invalid value means that the page was left without a result, as opposed to the true of a
    // delete.
    EXPECT_FALSE(pushed->value()->isValid());
    // The late answers land on nothing.
    server.answerHeld(okItem(itemJson(7371, QStringLiteral("image"))));
    detailPump();
    // The root is a plain QWidget with no object name, so an empty name says that the stack is
    // back at its root and the late answers brought nothing up.
    EXPECT_EQ(stack->top()->page()->objectName(), QString());
}

// A picture favourited from a chat keeps the address the IM service's storage gave it: plain
// http on the service's host, which only the SDK's download (with the session's token) fetches.
class FavoriteDetailImPictureTest : public FavoriteDetailPageTest
{
protected:
    // Starts from the usual arguments and changes the picture part: the rule set by args() would
    // let through the loopback server's addresses alone and refuse the storage's. It does the rest
    // as open() does.
    FavoriteDetailPage *openWithStorage(const FavoriteItem &initial)
    {
        FavoriteDetailArgs made = args(initial);
        made.picture.allowed = {}; // the program's own allow rule
        made.picture.storage = im.storage();
        auto *page = new FavoriteDetailPage(std::move(made));
        pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("favoriteDetail")}));
        detailPump();
        return page;
    }

    FavoriteImStorage im;
};

// The picture's address leads to the IM storage, so it can be shown only by the SDK's download;
// the count of downloads at the end confirms that this way was taken.
TEST_F(FavoriteDetailImPictureTest, AChatPictureAtTheImStoragesAddressShows)
{
    const QString url = im.stored(FavoriteImStorage::png(240, QColor(0xE0, 0x6C, 0x3A)), QStringLiteral("chat.png"));
    QJsonObject image = itemJson(7381, QStringLiteral("image"));
    image.insert(QStringLiteral("url"), url);
    serve(7381, image);
    FavoriteItem initial = listed(7381, QStringLiteral("image"));
    initial.url = url;
    FavoriteDetailPage *page = openWithStorage(initial);
    // Waits for the end of loading and not for success, so a failed load is reported by the next
    // line at once instead of after a timeout.
    ASSERT_TRUE(spinUntil([&] { return page->state()->picture() != FavoriteDetailState::Picture::loading; }));
    ASSERT_EQ(page->state()->picture(), FavoriteDetailState::Picture::ready);
    // The stored PNG is 240 pixels wide, so the width shows that this very picture was decoded at
    // its full size.
    EXPECT_EQ(page->state()->pictureImage().width(), 240);
    detailPump();
    EXPECT_EQ(page->picture()->look(), FavoritePictureView::Look::ready);
    EXPECT_GE(im.downloads(), 1);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_im_picture.png")));
}

// The delay is scripted before the page opens, because the page starts the download by itself.
// Time is then advanced by the same five seconds after the page was popped, which lets the
// download end with nobody waiting for it.
TEST_F(FavoriteDetailImPictureTest, ClosedWhileTheSdkDownloadsChangesNothing)
{
    // The storage answers only when the test lets time pass, after the page is gone.
    im.sdk.script().add(NimOp::DownloadFile, NimScriptedAnswer::delayed(std::chrono::seconds(5)));
    const QString url = im.stored(FavoriteImStorage::png(32), QStringLiteral("slow.png"));
    server.on(QStringLiteral("GET /api/v1/favorites/7382"), FakeReply::never());
    FavoriteItem image = listed(7382, QStringLiteral("image"));
    image.url = url;
    FavoriteDetailPage *page = openWithStorage(image);
    // The download must have started before the pop; otherwise the test would close a page that
    // had asked for nothing.
    ASSERT_TRUE(spinUntil([&] { return im.downloads() == 1; }));
    EXPECT_EQ(page->picture()->look(), FavoritePictureView::Look::loading);
    stack->pop();
    detailPump();
    ASSERT_TRUE(pushed->waitDone());
    // The late picture lands on nothing.
    im.time.advance(std::chrono::seconds(5));
    detailPump();
    EXPECT_EQ(stack->top()->page()->objectName(), QString());
}

// The visit ends in true even when the user just goes back, so the caller reloads its list
// whatever happened on the page.
TEST_F(FavoriteDetailPageTest, EveryVisitTellsTheListToReload)
{
    serve(7391, itemJson(7391, QStringLiteral("text")));
    FriendScreens screens;
    Started<bool> visit(openFavoriteDetail(screens, stack->top()->page(), args(listed(7391, QStringLiteral("text")))));
    detailPump();
    ASSERT_TRUE(find(QStringLiteral("favoriteDetailPage")));
    // Left by back, without any change.
    stack->maybePop();
    ASSERT_TRUE(visit.waitDone());
    EXPECT_EQ(visit.value(), true);

    // This widget lies in no page stack, so there is nowhere to push the page and the answer is
    // false at once.
    QWidget loose;
    EXPECT_FALSE(runTask(openFavoriteDetail(screens, &loose, args(listed(7391, QStringLiteral("text"))))));
}

TEST_F(FavoriteDetailPageTest, ForwardSendsToTheChosenConversationOrSaysWhyNot)
{
    QJsonObject text = itemJson(7381, QStringLiteral("text"));
    text.insert(QStringLiteral("content"), QStringLiteral("明早九点出发"));
    serve(7381, text);
    // Answers as the server does for a new message: the fields that were sent, plus an id and the
    // conversation they went to.
    server.on(QStringLiteral("POST /api/v1/conversations/55/messages"), [](const RecordedRequest &request) {
        QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        sent.insert(QStringLiteral("id"), 901);
        sent.insert(QStringLiteral("conversation_id"), 55);
        return FakeReply::ok(QJsonDocument(sent).toJson(QJsonDocument::Compact));
    });
    // The order matters, because the server's count runs on through the cases: the one that sends
    // comes last, and 0, 0, 1 hold as totals. The case that expects no toast comes first, before
    // another could have left one.
    const struct
    {
        std::optional<ForwardTarget> target;
        QString toast;
        int sends;
    } cases[] = {
        {std::nullopt, QString(), 0},
        {teamTarget(0), QStringLiteral("这个群还没有会话"), 0},
        {teamTarget(55), QStringLiteral("已转发"), 1},
    };
    for (const auto &c : cases) {
        // Set before open(), which copies it into the page's arguments. The target is copied into
        // the lambda, so the pick does not refer to the loop's variable.
        pick = [target = c.target](QWidget *) { return chosenTarget(target); };
        FavoriteDetailPage *page = open(listed(7381, QStringLiteral("text")));
        auto *button = find<OvixButton>(QStringLiteral("favorite-forward"));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->takesInput());
        if (c.target && c.target->team->conversationId == 55)
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorite_detail_text.png")));
        detailClick(button);
        // Forwarding runs on after the click, through the pick and the request. The count and the
        // toasts are settled once the state says that it has ended.
        ASSERT_TRUE(spinUntil([&] { return !page->state()->forwarding(); }));
        detailPump();
        EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations/55/messages")), c.sends);
        if (c.toast.isEmpty())
            EXPECT_TRUE(toasts().isEmpty());
        else
            EXPECT_TRUE(toasts().contains(c.toast)) << toasts().join(QLatin1Char('|')).toStdString();
        stack->pop();
        detailPump();
        server.on(QStringLiteral("GET /api/v1/favorites/7381"), okItem(text));
    }
}

} // namespace
} // namespace orvane::test
