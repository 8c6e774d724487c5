/*
 * Exercises the compose state that turns picked files and text into a posted moment, and the
 * compression step that prepares each picture. The fixture replaces the file dialog with a queue:
 * a test appends a list of files, runs pick() to validate, compress and upload them into drafts,
 * then runs submit() to post the text with the drafts' addresses. A fake uploader records its
 * calls, and the loopback server records the request body. The last test calls the compression
 * directly and also bounds the memory it may use.
 */
#include "desktop/panes/moments/dsk_moment_compose_state.h"
#include "desktop/panes/moments/dsk_moment_rules.h"
#include "dsk_moments_fixture.h"
#include "crafted_jpeg.h"
#include "peak_memory.h"
#include "run_task.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kComposePostRoute = QStringLiteral("POST /api/v1/moments");

// Encodes a single-colour picture as PNG bytes in memory. The buffer writes straight into the
// returned array, and the 8 by 8 default is small enough to pass through compression unchanged.
QByteArray composePng(QColor colour, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The size argument counts only when there are no bytes; otherwise the bytes' own length is used.
// So nullopt with 100 describes a 100-byte file that cannot be read, while an empty array
// describes a readable file of size 0. The path is left empty in both cases.
PickedLocalFile composePicked(const QString &name, std::optional<QByteArray> bytes = composePng(Qt::red), qint64 size = 0)
{
    return PickedLocalFile{name, QString(), bytes ? bytes->size() : size, bytes};
}

// The compose state with a file dialog that answers what the test queues.
class MomentComposeTest : public ::testing::Test, public MomentsServer
{
protected:
    MomentComposeTest()
    {
        // Must be set before the state below is built from the board. With nothing queued it
        // answers an empty list, as if no file had been chosen.
        board.pickFiles = [this]() -> QCoro::Task<QList<PickedLocalFile>> {
            co_return picks.isEmpty() ? QList<PickedLocalFile>{} : picks.takeFirst();
        };
        server.on(kComposePostRoute, FakeReply::ok(momentJson(77, "me")));
        state = std::make_unique<DskMomentComposeState>(board, [this] { ++published; });
    }

    // Adds the pictures through one real pick, so they pass the same checks as a user's files. The
    // list joins the end of the queue while the dialog takes from the front, so the queue must be
    // empty beforehand. A count of 0 runs a pick that chooses nothing.
    void addDrafts(int count)
    {
        QList<PickedLocalFile> files;
        for (int i = 0; i < count; ++i)
            files.append(composePicked(QStringLiteral("p%1.png").arg(i)));
        picks.append(files);
        runTask(state->pick());
    }

    QJsonObject postedBody() const { return QJsonDocument::fromJson(server.last().body).object(); }

    // One outer entry answers one opening of the dialog; the inner list is the files chosen in it.
    QList<QList<PickedLocalFile>> picks;
    int published = 0;
    std::unique_ptr<DskMomentComposeState> state;
};

TEST_F(MomentComposeTest, TextOnlyPostsWithoutMedia)
{
    runTask(state->submit(QStringLiteral("  你好  ")));
    EXPECT_EQ(published, 1);
    // The whole body is compared, which fixes the trimmed text and shows that an empty media list
    // is still sent.
    EXPECT_EQ(server.last().body, R"({"visibility":"public","text":"你好","media":[]})");
    EXPECT_TRUE(state->posting()) << "locked until the screen goes";
}

TEST_F(MomentComposeTest, ImagesUploadInOrderThenPostWithTheirAddresses)
{
    // All three hold PNG data and differ in name, so the upper-case extension has to be accepted
    // by the kind check.
    picks.append({composePicked(QStringLiteral("a.png")), composePicked(QStringLiteral("B.JPEG"), composePng(Qt::blue)),
                  composePicked(QStringLiteral("c.gif"), composePng(Qt::green))});
    runTask(state->pick());
    ASSERT_EQ(state->drafts().size(), 3);
    ASSERT_EQ(uploader->calls.size(), 3);
    EXPECT_EQ(uploader->calls.at(1).fileName, QStringLiteral("B.JPEG"));
    EXPECT_TRUE(uploader->calls.at(0).isImage);
    EXPECT_TRUE(uploader->calls.at(0).key.startsWith(QStringLiteral("moment-")));
    EXPECT_EQ(state->progress(), 1.0);
    EXPECT_FALSE(state->uploading());

    // Drops B.JPEG from the middle, so the post below must carry a.png and c.gif in that order.
    state->remove(1);
    state->setVisibility(QStringLiteral("self"));
    // Blank text is accepted here because two pictures remain; without drafts the same text is
    // refused.
    runTask(state->submit(QStringLiteral("   ")));
    const QJsonObject body = postedBody();
    EXPECT_FALSE(body.contains(QStringLiteral("text"))) << "spaces only: no text key";
    EXPECT_EQ(body.value(QStringLiteral("visibility")).toString(), QStringLiteral("self"));
    const QJsonArray media = body.value(QStringLiteral("media")).toArray();
    ASSERT_EQ(media.size(), 2);
    EXPECT_EQ(media.at(0).toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://files.example.invalid/a.png"));
    EXPECT_EQ(media.at(1).toObject().value(QStringLiteral("thumb_url")).toString(),
              QStringLiteral("https://files.example.invalid/c.gif?thumb"));
}

TEST_F(MomentComposeTest, PicksAreRefusedAsAWholeByCountKindAndSize)
{
    // One pick made on top of a number of existing drafts. An error of nullopt means the pick
    // succeeds, and added counts both new drafts and uploads.
    struct Case
    {
        int drafts;
        QList<PickedLocalFile> files;
        std::optional<QString> error;
        int added;
    };
    const QString kind = QStringLiteral("图片仅支持 jpg、png、webp、gif");
    // The limit is nine: 7 + 2 is taken, while 7 + 3 and 9 + 1 add nothing. A bad kind between two
    // good files refuses all three, and b.bmp holds PNG bytes, so the name decides. The oversized
    // file has no bytes yet reports its size, so size is checked before reading; gone.png is
    // within the limit and fails at the read. The junk file has an allowed name and fails only
    // when decoded.
    const QList<Case> cases{
        {7, {composePicked("x1.png"), composePicked("x2.png"), composePicked("x3.png")}, DskMomentComposeState::kTooMany, 0},
        {7, {composePicked("x1.png"), composePicked("x2.png")}, std::nullopt, 2},
        {9, {composePicked("x1.png")}, DskMomentComposeState::kTooMany, 0},
        {0, {composePicked("a.png"), composePicked("b.bmp"), composePicked("c.png")}, kind, 0},
        {0, {composePicked("noext")}, kind, 0},
        {0, {composePicked("e.png", QByteArray())}, QStringLiteral("文件为空"), 0},
        {0, {composePicked("big.png", std::nullopt, kDskMomentImageMaxBytes + 1)}, QStringLiteral("图片不能超过 10MB"), 0},
        {0, {composePicked("gone.png", std::nullopt, 100)}, DskMomentComposeState::kReadFailed, 0},
        {0, {composePicked("junk.png", QByteArray("not an image"))}, DskMomentComposeState::kCompressFailed, 0},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // Drafts and errors belong to the state, so a fresh one keeps a case from inheriting the
        // previous case's count.
        state = std::make_unique<DskMomentComposeState>(board, [] {});
        picks.clear(); // a refused pick leaves its files unasked
        addDrafts(c.drafts);
        const qsizetype before = state->drafts().size();
        // Forgets the uploads made for the starting drafts, so the count below covers this case's
        // pick alone.
        uploader->calls.clear();
        picks.append(c.files);
        runTask(state->pick());
        EXPECT_EQ(state->errorText(), c.error) << i;
        EXPECT_EQ(state->drafts().size() - before, c.added) << i;
        EXPECT_EQ(uploader->calls.size(), c.added) << i;
    }
}

TEST_F(MomentComposeTest, AFailedUploadKeepsEarlierDraftsAndStops)
{
    uploader->failing = {QStringLiteral("2.png")};
    picks.append({composePicked(QStringLiteral("1.png")), composePicked(QStringLiteral("2.png")), composePicked(QStringLiteral("3.png"))});
    runTask(state->pick());
    EXPECT_EQ(state->drafts().size(), 1);
    // The refused upload is recorded too: one success and one failure make two calls.
    EXPECT_EQ(uploader->calls.size(), 2) << "the third is not uploaded";
    EXPECT_EQ(state->errorText(), DskMomentComposeState::kUploadFailed);
    EXPECT_FALSE(state->locked());
}

TEST_F(MomentComposeTest, PostRefusalsAndFailuresStayOnTheErrorLine)
{
    runTask(state->submit(QStringLiteral("   ")));
    EXPECT_EQ(state->errorText(), DskMomentComposeState::kNothing);
    // The limit counts characters, not bytes: 2001 is refused here, while 2000, about 6000 bytes
    // in UTF-8, gets as far as the server below.
    runTask(state->submit(QString(2001, u'字')));
    EXPECT_EQ(state->errorText(), DskMomentComposeState::kTooLong);
    // Both refusals happen before a request is made.
    EXPECT_EQ(server.count(kComposePostRoute), 0);

    // Replaces the fixture's successful reply for this route.
    server.on(kComposePostRoute, momentsFail(415));
    runTask(state->submit(QString(2000, u'字')));
    EXPECT_EQ(state->errorText(), QStringLiteral("不支持的图片类型（jpg/png/webp/gif）"));
    // Unlike a successful post, a failed one releases the lock so that the user can try again.
    EXPECT_FALSE(state->posting());
    EXPECT_EQ(published, 0);
}

TEST(MomentCompressTest, LargePhotosShrinkAndSmallOnesPassAsTheyAre)
{
    const QByteArray small = composePng(Qt::red);
    const auto kept = dskMomentCompress(small, QStringLiteral("/tmp/s.png"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes, small);
    // The directory part is dropped from the name.
    EXPECT_EQ(kept->fileName, QStringLiteral("s.png"));

    // The longer side is brought to 2560 and the other follows: 1000 * 2560 / 3000 is 853.3,
    // giving 853. Re-encoding also changes the extension to jpg.
    const auto shrunk = dskMomentCompress(composePng(Qt::darkCyan, QSize(3000, 1000)), QStringLiteral("wide.png"));
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->fileName, QStringLiteral("wide.jpg"));
    EXPECT_EQ(QImage::fromData(shrunk->bytes).size(), QSize(2560, 853));
    EXPECT_FALSE(dskMomentCompress(QByteArray("nope"), QStringLiteral("n.png")));

    // A few hundred bytes declaring a picture whose decode would hold 600 MB are refused from
    // their header; a large picture that decodes in bounded memory goes out shrunk.
    const bool peaks = resetResidentPeak();
    std::optional<DskMomentPrepared> crafted;
    // Growth is in KiB, so the bound below is 64 MiB, far under what a full decode would need. It
    // is checked only where the peak could be reset; elsewhere an older peak could hide or distort
    // the growth, and the refusal alone is tested.
    const qint64 growth = peakResidentGrowthKiB(
        [&] { crafted = dskMomentCompress(refusedJpegs().last().bytes, QStringLiteral("crafted.jpg")); });
    EXPECT_FALSE(crafted);
    if (peaks)
        EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
    const auto large = dskMomentCompress(fineJpegs().first().bytes, QStringLiteral("large.jpg"));
    ASSERT_TRUE(large);
    EXPECT_EQ(QImage::fromData(large->bytes).width(), 2560);
}

} // namespace
} // namespace orvane::test
