/*
 * Checks the rules behind the create page without showing the page. The first tests call static
 * functions of FavoriteCreateState, which judge a picked file, word a failure, make a client id
 * and format sizes and progress. The others follow a pick from its accept list through a dialog to
 * the bytes that are read, with ScriptedDialogs answering in place of the desktop and runTask
 * running the coroutines to their end.
 */
#include "chat/composer/pick_local_file.h"
#include "core/transport/core_exception.h"
#include "favorites/create/favorite_create_state.h"
#include "media/files/picked_file_reading.h"
#include "media/media_workers.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// No refusal means the file is accepted. The extension comes from the last path segment, without
// regard to case: "photos.v2/b.GiF" passes, while "dir.png/raw" has no extension and is refused.
TEST(FavoriteCreateRules, PickedFilesAreJudgedByTheirLastExtensionThenSize)
{
    struct Case
    {
        const char *kind;
        QString name;
        qint64 bytes;
        std::optional<QString> refusal;
    };
    const QString imageKinds = QStringLiteral("图片仅支持 jpg、png、webp、gif");
    const QString fileKinds = QStringLiteral("文件仅支持 pdf、zip、txt、md、docx、xlsx");
    // The limits include their last byte: 10 × 1024 × 1024 = 10'485'760 passes for a picture and
    // one more is refused; for other files the limit is 50 × 1024 × 1024 = 52'428'800.
    const Case cases[] = {
        {"image", QStringLiteral("a.JPEG"), 10, std::nullopt},
        {"image", QStringLiteral("photos.v2/b.GiF"), 10, std::nullopt},
        {"image", QStringLiteral("a.jpeg.bmp"), 10, imageKinds},
        {"image", QStringLiteral("noextension"), 10, imageKinds},
        {"image", QStringLiteral("trailing."), 10, imageKinds},
        {"image", QStringLiteral("dir.png/raw"), 10, imageKinds},
        {"image", QStringLiteral("big.png"), 10'485'760, std::nullopt},
        {"image", QStringLiteral("big.png"), 10'485'761, QStringLiteral("图片不能超过 10MB")},
        {"image", QStringLiteral("empty.webp"), 0, QStringLiteral("文件为空")},
        {"file", QStringLiteral("x.tar.gz"), 10, fileKinds},
        {"file", QStringLiteral("README"), 10, fileKinds},
        {"file", QStringLiteral("a.jpg"), 10, fileKinds},
        {"file", QStringLiteral("Report.DOCX"), 52'428'800, std::nullopt},
        {"file", QStringLiteral("Report.docx"), 52'428'801, QStringLiteral("文件不能超过 50MB")},
        {"file", QStringLiteral("notes.md"), 0, QStringLiteral("文件为空")},
        // A file too large and of the wrong kind is told about its kind first.
        {"file", QStringLiteral("movie.mp4"), 99'999'999, fileKinds},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FavoriteCreateState::validatePicked(QString::fromLatin1(c.kind), c.name, c.bytes), c.refusal)
            << c.kind << " " << c.name.toStdString() << " " << c.bytes;
}

TEST(FavoriteCreateRules, ServerFailuresReadAsTheirUserTexts)
{
    struct Case
    {
        qint64 status;
        QString message;
        QString shown;
    };
    // For 401, 413 and 415 the page's own text replaces the server's message. For 400 and 503 the
    // server's message is shown; the 400 cases show that it is trimmed and that a blank one falls
    // back to a general text.
    const Case cases[] = {
        {401, QStringLiteral("token expired"), QStringLiteral("登录已失效，请重新登录")},
        {400, QStringLiteral("  标题过长  "), QStringLiteral("标题过长")},
        {400, QStringLiteral("   "), QStringLiteral("请求参数有误")},
        {413, QStringLiteral("too large"), QStringLiteral("文件过大：图片不超过 10MB，其它文件不超过 50MB")},
        {415, QString(), QStringLiteral("不支持的文件类型（图片：jpg/png/webp/gif；文件：pdf/zip/txt/md/docx/xlsx）")},
        {503, QStringLiteral("服务维护中"), QStringLiteral("服务维护中")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FavoriteCreateState::friendlyError(CoreException(c.status, c.message)), c.shown) << c.status;
    // A failure that did not come from the server has no status, so its message is shown as it is.
    EXPECT_EQ(FavoriteCreateState::friendlyError(StateError(QStringLiteral("无法选择文件"))),
              QStringLiteral("无法选择文件"));
}

TEST(FavoriteCreateRules, ClientIdsAreTheInstantAndSixDigits)
{
    const QRegularExpression shape(QStringLiteral("^f1700000000000123\\d{6}$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString id = FavoriteCreateState::newClientFavId(1'700'000'000'000'123);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The instant is the same for all twenty ids, so the difference can come from the last six
    // digits alone. Two equal ids are allowed, as digits may repeat by chance; what must not
    // happen is one fixed ending.
    EXPECT_GT(seen.size(), 1);
}

// Units change at 1024: 1023 stays in bytes, 1536 / 1024 gives 1.5 KB. Progress is rounded, so
// 0.426 reads 43%, and it is held between 0% and 100% when the fraction lies outside 0 to 1. An
// unknown size is a dash.
TEST(FavoriteCreateRules, SizesAndProgressRead)
{
    EXPECT_EQ(FavoriteCreateState::formatBytes(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(FavoriteCreateState::formatBytes(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(FavoriteCreateState::formatBytes(1536), QStringLiteral("1.5 KB"));
    EXPECT_EQ(FavoriteCreateState::formatBytes(1'048'576), QStringLiteral("1.0 MB"));
    EXPECT_EQ(FavoriteCreateState::uploadingText(0.426), QStringLiteral("上传中… 43%"));
    EXPECT_EQ(FavoriteCreateState::uploadingText(1.7), QStringLiteral("上传中… 100%"));
    EXPECT_EQ(FavoriteCreateState::uploadingText(-0.2), QStringLiteral("上传中… 0%"));
}

// An open dialog that answers with the paths it was given and keeps the request.
class ScriptedDialogs final : public FileDialogPort
{
public:
    explicit ScriptedDialogs(QStringList paths) : paths_(std::move(paths)) {}
    QCoro::Task<QStringList> open(FileDialogRequest request) override
    {
        last = request;
        co_return paths_;
    }
    QCoro::Task<std::optional<QString>> save(QString, QString) override { co_return std::nullopt; }

    FileDialogRequest last;

private:
    QStringList paths_;
};

TEST(PickLocalFile, OneFileOfTheAcceptedTypesWithItsSizeAndContentReadInAWorker)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.pdf"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("%PDF-1.7 body");
    out.close();

    auto dialogs = std::make_shared<ScriptedDialogs>(QStringList{path});
    const std::optional<PickedLocalFile> picked =
        runTask(pickLocalFile(dialogs, QStringLiteral(".pdf,.zip,application/zip,text/plain")));
    ASSERT_TRUE(picked.has_value());
    EXPECT_FALSE(dialogs->last.allowMultiple);
    // The accept list mixes extensions and MIME types, and both end up as patterns: "*.txt" can
    // come from text/plain alone, since the list has no ".txt".
    EXPECT_TRUE(dialogs->last.filter.startsWith(QStringLiteral("文件 (*.pdf *.zip ")));
    EXPECT_TRUE(dialogs->last.filter.contains(QStringLiteral("*.txt"))) << dialogs->last.filter.toStdString();
    EXPECT_EQ(picked->name, QStringLiteral("报告.pdf"));
    // "%PDF-1.7 body" is 13 bytes: 8 for the marker, 1 space and 4 for the word.
    EXPECT_EQ(pickedByteCount(*picked), 13);

    // The watch must exist before the read starts, as it collects the labels of the worker jobs. A
    // single label shows that the file was read once, in a worker.
    media::WorkerWatch watch;
    EXPECT_EQ(runTask(readPickedBytes(*picked, QStringLiteral("file"))), QByteArray("%PDF-1.7 body"));
    EXPECT_EQ(watch.labels(), QStringList{QStringLiteral("readFileBounded")});

    // The pick holds a path and a size but not the content. With the file gone a later read
    // therefore throws instead of giving back the earlier bytes.
    QFile::remove(path);
    EXPECT_THROW(runTask(readPickedBytes(*picked, QStringLiteral("file"))), Failure);
}

TEST(PickLocalFile, ImageAcceptsFilterPicturesAndCancellingGivesNothing)
{
    EXPECT_EQ(fileDialogFilterForAccept(QStringLiteral(".jpg,.jpeg,.png")), QStringLiteral("图片 (*.jpg *.jpeg *.png)"));
    EXPECT_EQ(fileDialogFilterForAccept(std::nullopt), QString());
    // An empty list is how a cancelled dialog answers. The request is still recorded, so its title
    // and filter can be checked afterwards.
    auto cancelled = std::make_shared<ScriptedDialogs>(QStringList{});
    EXPECT_FALSE(runTask(pickLocalFile(cancelled, QStringLiteral("image/png"))).has_value());
    EXPECT_EQ(cancelled->last.title, QStringLiteral("选择图片"));
    EXPECT_TRUE(cancelled->last.filter.contains(QStringLiteral("*.png")));

    // This pick has content but no path, so count and bytes come from the content: 3, not the 0 in
    // its size field. Without content the size field counts, and a negative one reads as 0.
    PickedLocalFile carried{QStringLiteral("a.png"), QString(), 0, QByteArray("abc")};
    EXPECT_EQ(pickedByteCount(carried), 3);
    EXPECT_EQ(runTask(readPickedBytes(carried, QStringLiteral("image"))), QByteArray("abc"));
    EXPECT_EQ(pickedByteCount(PickedLocalFile{QStringLiteral("a.png"), QStringLiteral("/x/a.png"), -4, {}}), 0);
}

} // namespace
} // namespace orvane::test
