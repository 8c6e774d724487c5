/*
 * Renders image bubbles, file cards and the full-size preview page with real widgets, saves each
 * result as a PNG beside the test binary, and checks some texts and states. Pictures are painted
 * in code, written to a temporary directory and listed in a stub fetcher's map from key to path. A
 * key in the map counts as cached; a key left out goes on to a download that throws, which is how
 * the failed states are produced. Loading is asynchronous, so both tests spin the event loop until
 * the wanted state is reached before they grab pixels.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/media/chat_image_preview_page.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "media/files/chat_file_errors.h"
#include "run_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Pictures found in the cache for some ids; every download fails.
class ShotsFetcher : public ChatImageFetcher
{
public:
    QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString>, QString) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override
    {
        throw media::ChatFileDownloadException(QStringLiteral("下载失败，请重试"));
        // Never reached, but it makes this function a coroutine: the exception above is then
        // stored in the task and surfaces where the caller awaits it, not at the call.
        co_return QString();
    }
    bool autoFetch() const override { return true; }
    // Keyed by message id in the list test ("i1") and by slide key in the preview test ("s1"). It
    // is read at each lookup, so entries must be in place before the widgets ask.
    QHash<QString, QString> files;
};

// Reports every file as cached and opens nothing, so the file cards need no file on disk.
class ShotsFiles : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return true; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

QImage shotsPicture(int w, int h)
{
    // QImage leaves new pixels uninitialised; the opaque gradient below has to cover the whole
    // rectangle.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    gradient.setColorAt(1, QColor(0xf5, 0xa6, 0x23));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawEllipse(QPointF(w / 2.0, h / 3.0), w / 5.0, w / 5.0);
    return image;
}

// Builds one row around a message. The buttons follow the status argument: "failed" gives retry,
// "pending" gives cancel, "sent" gives neither. A status changed inside edit would not reach these
// flags.
SharedChatRow shotsRow(const QString &id, const QString &kind, const QString &status, bool mine,
                       const std::function<void(ChatMessage &)> &edit)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = mine ? QStringLiteral("ov1") : QStringLiteral("ov2");
    m.kind = kind;
    m.status = status;
    m.body = kind == QLatin1String("file") ? QStringLiteral("[文件]") : QStringLiteral("[图片]");
    // Runs before the body kind is derived and the message is shared, so both see the media that
    // edit sets.
    edit(m);
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + id;
    row.message = shareChatMessage(m);
    row.kind = chatBodyKindOf(m);
    row.mine = mine;
    row.avatarLetter = mine ? QStringLiteral("我") : QStringLiteral("二");
    row.canRetry = status == QLatin1String("failed");
    row.canCancel = status == QLatin1String("pending");
    row.canOpenMenu = true;
    return std::make_shared<const ChatRowItem>(std::move(row));
}

ChatMedia shotsMedia(const QString &url, int w, int h)
{
    ChatMedia media;
    media.url = url;
    media.width = w;
    media.height = h;
    return media;
}

TEST(ChatMediaShots, ImageBubblesAndFileCardsInTheList)
{
    // Declared first and so destroyed last: the picture files outlive the view and the loader that
    // read them.
    QTemporaryDir dir;
    ShotsFetcher fetcher;
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    const QString tall = dir.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(shotsPicture(640, 400).save(wide));
    ASSERT_TRUE(shotsPicture(300, 900).save(tall));
    // Only i1 and i2 are cached. i3 carries its own preview bytes, and i4 has neither, so its
    // download fails.
    fetcher.files.insert(QStringLiteral("i1"), wide);
    fetcher.files.insert(QStringLiteral("i2"), tall);
    QByteArray sentBytes;
    QBuffer buffer(&sentBytes);
    shotsPicture(400, 300).save(&buffer, "PNG");
    ShotsFiles files;

    QList<SharedChatRow> rows;
    rows.append(shotsRow("i1", "image", "sent", false,
                         [](ChatMessage &m) { m.media = shotsMedia("https://cdn.example/i1.jpg", 640, 400); }));
    rows.append(shotsRow("i2", "image", "sent", true,
                         [](ChatMessage &m) { m.media = shotsMedia("https://cdn.example/i2.jpg", 300, 900); }));
    // Capturing sentBytes by reference is fine because shotsRow calls the lambda before it
    // returns.
    rows.append(shotsRow("i3", "image", "pending", true, [&](ChatMessage &m) {
        m.media = shotsMedia("https://cdn.example/i3.jpg", 400, 300);
        m.localPreview = sentBytes;
        m.uploadProgress = 0.4;
    }));
    rows.append(shotsRow("i4", "image", "sent", false,
                         [](ChatMessage &m) { m.media = shotsMedia("https://cdn.example/i4.jpg", 400, 300); }));
    rows.append(shotsRow("f1", "file", "sent", false, [](ChatMessage &m) {
        ChatMedia media;
        media.url = "https://cdn.example/f1";
        media.name = "2026 年度预算（终版）.xlsx";
        media.ext = "xlsx";
        media.size = 1234567;
        m.media = media;
    }));
    rows.append(shotsRow("f2", "file", "pending", true, [](ChatMessage &m) {
        ChatMedia media;
        media.url = "https://cdn.example/f2";
        media.name = "方案说明.docx";
        media.ext = "docx";
        media.size = 48213;
        m.media = media;
        m.uploadProgress = 0.456;
    }));
    rows.append(shotsRow("f3", "file", "failed", true, [](ChatMessage &m) {
        ChatMedia media;
        media.url = "https://cdn.example/f3";
        media.name = "archive.zip";
        media.ext = "zip";
        media.size = 900;
        m.media = media;
    }));

    ChatRowModel model;
    model.apply(rows);
    ChatRowDelegate delegate(ovixSnowTheme());
    delegate.setWindowHeight(800);
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setFrameShape(QFrame::NoFrame);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    view.setPalette(palette);
    // Declared after the delegate and the view, so it is destroyed while both still exist.
    ChatMediaRows media(fetcher, files);
    media.attach(delegate, view);
    // The viewport grab holds only what is on screen, so the view is tall enough to give seven
    // rows room. The width of 600 must match the one passed to layoutOf below.
    view.resize(600, 1900);
    view.show();
    // Waits for i4 to fail and for three pictures in memory, matching i1, i2 and i3. The state
    // pointer is tested first because i4 may have no state yet.
    spinUntil([&] {
        const ChatImageState *failed = media.images().stateOf(QStringLiteral("i4"));
        return failed && failed->failed && media.images().memory().count() >= 3;
    });
    QCoreApplication::processEvents();
    const QImage picture = view.viewport()->grab().toImage();
    EXPECT_TRUE(picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/chat_media_rows.png")));

    // The upload progress of 0.456 is rounded, not cut: 45.6 becomes 46%.
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatFilePercent-f2")), QStringLiteral("46%"));
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatFileIcon-f2")), QStringLiteral("DOC"));
    EXPECT_TRUE(delegate.rectOfKey(view, QStringLiteral("chatImageRetry-i4")));
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatImageOriginal-i2")), QStringLiteral("查看原图"));
    EXPECT_TRUE(delegate.textOfKey(view, QStringLiteral("chatImageOriginal-i1")).isEmpty());
    // This frame is relative to its row, so it is moved by the row's position in the viewport
    // before a pixel is read.
    const auto wideFrame = delegate.layoutOf(model.rowAt(0), 600)->picture;
    ASSERT_TRUE(wideFrame);
    // The picture is drawn inside its frame: its middle is not the placeholder grey.
    const QRect onScreen = wideFrame->translated(view.visualRect(model.index(0)).topLeft()).toRect();
    // In the 640 by 400 source the centre (320, 200) lies inside the pale circle around (320, 133)
    // with radius 128. White at alpha 180 over the gradient's midpoint gives roughly (224, 222,
    // 216), distinct from the background's 250s.
    const QColor middle = picture.pixelColor(onScreen.center());
    EXPECT_NE(middle, QColor(0xFA, 0xFA, 0xFA));
}

TEST(ChatMediaShots, ThePreviewPageOnBlack)
{
    QTemporaryDir dir;
    ShotsFetcher fetcher;
    const QString path = dir.filePath(QStringLiteral("full.png"));
    ASSERT_TRUE(shotsPicture(800, 600).save(path));
    fetcher.files.insert(QStringLiteral("s1"), path);
    const QString before = dir.filePath(QStringLiteral("before.png"));
    ASSERT_TRUE(shotsPicture(200, 100).save(before));
    fetcher.files.insert(QStringLiteral("s0"), before);
    QList<media::ChatImageSlide> slides{{"https://cdn.example/0.jpg", "s0", std::nullopt},
                                        {"https://cdn.example/1.jpg", "s1", std::nullopt},
                                        {"https://cdn.example/2.jpg", "s2", std::nullopt}};
    // The start index counts from zero, so 1 opens s1, with cached s0 before it and uncached s2
    // after it.
    ChatImagePreviewPage page(fetcher, {}, {}, {}, slides, 1);
    QList<QUrl> opened;
    page.setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    page.resize(900, 640);
    page.show();
    spinUntil([&] { return page.controller().resolvedPath().has_value(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.grab().toImage().save(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/chat_image_preview.png")));
    // Index 1 of three slides is shown counting from one.
    EXPECT_EQ(page.controller().indexLabel(), QStringLiteral("2/3"));
    // The cached neighbour is decoded ahead; the one without a file is not fetched.
    EXPECT_TRUE(spinUntil([&] { return page.memory().contains(page.pictureKey(before + QStringLiteral("#0"))); }));
    auto *open = page.findChild<QWidget *>(QStringLiteral("chatImagePreviewOpen"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    // Moves from s1 to s2, the last slide, whose lookup finds nothing and whose download throws.
    page.controller().step(1);
    spinUntil([&] { return page.controller().failed(); });
    QCoreApplication::processEvents();
    // The retry button's name ends in the slide's key, so this also shows that the failure belongs
    // to s2.
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("chatImagePreviewRetry-s2"))->isVisible());
    // No slide follows s2, so there is nothing to step to.
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("chatImagePreviewNext"))->isVisible());
    EXPECT_TRUE(page.grab().toImage().save(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/chat_image_preview_failed.png")));
}

} // namespace
} // namespace orvane::test
