/*
 * Tables of inputs and expected results pin down the rules behind the moments panes: error texts,
 * picture checks, grid geometry, slide lists and the keys of the comment box. The functions under
 * test are called directly and their return values compared, with no server or widget involved.
 * The table loops mainly use EXPECT, so a failing row still lets the later rows run. The tests
 * share no state and can run in any order.
 */
#include "core/transport/core_exception.h"
#include "desktop/panes/moments/dsk_moment_detail_state.h"
#include "desktop/panes/moments/dsk_moment_grid.h"
#include "desktop/panes/moments/dsk_moment_rules.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The default message is padded with spaces on purpose: the 402 row expects it without them, which
// shows that a server message is trimmed before it is displayed.
std::exception_ptr momentFailure(qint64 status, const QString &message = QStringLiteral("  服务器说不行  "))
{
    return std::make_exception_ptr(CoreException(status, message));
}

TEST(MomentRulesTest, ErrorTextsFollowTheStatus)
{
    const QString fallback = QStringLiteral("没有加载出来，请重试");
    struct Case
    {
        std::exception_ptr failure;
        QString expected;
    };
    // Statuses with a text of their own ignore the server's message. 402 has none, so the trimmed
    // message is shown, while 409 with a message of spaces drops to the fallback. For 0, 500 and
    // 503 the message is present but must not appear. An exception of another type and a null
    // exception_ptr also give the fallback.
    const QList<Case> cases{
        {momentFailure(401), QStringLiteral("登录已失效，请重新登录")},
        {momentFailure(403), QStringLiteral("无权执行该操作")},
        {momentFailure(404), QStringLiteral("动态不存在或无权查看")},
        {momentFailure(413), QStringLiteral("图片不能超过 10MB")},
        {momentFailure(415), QStringLiteral("不支持的图片类型（jpg/png/webp/gif）")},
        {momentFailure(416), QStringLiteral("请求过于频繁，请稍后再试。")},
        {momentFailure(429), QStringLiteral("请求过于频繁，请稍后再试。")},
        {momentFailure(402), QStringLiteral("服务器说不行")},
        {momentFailure(409, QStringLiteral("   ")), fallback},
        {momentFailure(0), fallback},
        {momentFailure(500), fallback},
        {momentFailure(503), fallback},
        {std::make_exception_ptr(std::runtime_error("boom")), fallback},
        {std::exception_ptr(), fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskMomentError(c.failure, fallback), c.expected) << c.expected.toStdString();
}

TEST(MomentRulesTest, ImagesAreCheckedByExtensionThenSize)
{
    struct Case
    {
        const char *name;
        qint64 size;
        std::optional<QString> expected;
    };
    const QString kind = QStringLiteral("图片仅支持 jpg、png、webp、gif");
    // The order of the checks shows in "g.txt" with 0 bytes, which is refused for its kind and not
    // for being empty. The size limit is inclusive: exactly the maximum passes and one byte more
    // fails. In "dir.png/file" the dot belongs to a folder, so the file counts as having no
    // extension.
    const QList<Case> cases{
        {"a.png", 1, std::nullopt},
        {"C:\\photos\\b.JPEG", 10, std::nullopt},
        {"/x/y.webp", kDskMomentImageMaxBytes, std::nullopt},
        {"anim.GIF", 5, std::nullopt},
        {"c.bmp", 5, kind},
        {"noext", 5, kind},
        {"trailing.", 5, kind},
        {"dir.png/file", 5, kind},
        {"e.png", 0, QStringLiteral("文件为空")},
        {"f.jpg", kDskMomentImageMaxBytes + 1, QStringLiteral("图片不能超过 10MB")},
        {"g.txt", 0, kind},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskMomentImageError(QString::fromUtf8(c.name), c.size), c.expected) << c.name;
    // Both kinds of slash end a folder name, case is ignored, and jpeg is folded into jpg.
    EXPECT_EQ(dskMomentExt(QStringLiteral("a/b\\c.JpEg")), QStringLiteral("jpg"));
}

TEST(MomentRulesTest, TheGridLaysOutOneWideTileOrSquaresInRows)
{
    struct Case
    {
        int count;
        int columns;
        int tiles;
        int side;   // of the first tile
        int height; // of the grid
    };
    // A column of 364 px: three tiles of 118, two of 180.
    const QList<Case> cases{
        {0, 0, 0, 0, 0},     {1, 1, 1, 364, 180},  {2, 3, 2, 118, 118}, {3, 3, 3, 118, 118},
        {4, 2, 4, 180, 364}, {5, 3, 5, 118, 240},  {9, 3, 9, 118, 362}, {12, 3, 9, 118, 362},
    };
    // With gaps of 4 px, three columns give (364 - 8) / 3 = 118 and two give (364 - 4) / 2 = 180.
    // Heights follow from the rows: five pictures take two rows, 2 * 118 + 4 = 240, and nine take
    // three, 3 * 118 + 8 = 362. Twelve pictures are cut to nine tiles, so the height stays 362.
    for (const Case &c : cases) {
        const DskMomentGridPlan plan = dskMomentGridPlan(c.count, 364);
        EXPECT_EQ(plan.columns, c.columns) << c.count;
        // A wrong tile count has to stop the test here, because first() below needs a tile to
        // exist.
        ASSERT_EQ(plan.tiles.size(), c.tiles) << c.count;
        EXPECT_EQ(plan.height, c.height) << c.count;
        if (c.tiles > 0) {
            // A lone picture is a wide tile and not a square, so its height is compared with 180
            // instead of the side in the row.
            EXPECT_EQ(plan.tiles.first().height(), c.count == 1 ? 180 : c.side) << c.count;
        }
        EXPECT_EQ(plan.thumbnails, c.count > 1);
    }
    const DskMomentGridPlan five = dskMomentGridPlan(5, 364);
    EXPECT_EQ(five.tiles.at(3), QRect(0, 122, 118, 118)) << "the second row starts 4 px below";
    EXPECT_EQ(five.tiles.at(1).left(), 122);
}

TEST(MomentRulesTest, TilesUseThumbnailsOnlyInAGridAndSlidesSkipBlankImages)
{
    const MomentMediaItem withThumb{QStringLiteral(" /m/a.jpg "), QStringLiteral("/m/a_t.jpg")};
    EXPECT_EQ(dskMomentTileUrl(withThumb, false), QStringLiteral("/m/a.jpg"));
    EXPECT_EQ(dskMomentTileUrl(withThumb, true), QStringLiteral("/m/a_t.jpg"));
    EXPECT_EQ(dskMomentTileUrl(MomentMediaItem{QStringLiteral("/m/b.jpg"), QStringLiteral("  ")}, true),
              QStringLiteral("/m/b.jpg"));

    // The blank picture sits in the middle so that positions before and after filtering differ for
    // the one behind it.
    const QList<MomentMediaItem> images{withThumb, MomentMediaItem{QStringLiteral("  ")},
                                        MomentMediaItem{QStringLiteral("/m/c.jpg")}};
    const QList<DskMomentSlide> slides =
        dskMomentSlides(42, images, [](const QString &url) { return QStringLiteral("http://h") + url; });
    ASSERT_EQ(slides.size(), 2);
    EXPECT_EQ(slides.at(0), (DskMomentSlide{QStringLiteral("http://h/m/a.jpg"), QStringLiteral("moment-42-0")}));
    // Slide ids keep the index from the full picture list. The third picture is slide 1 but has
    // the id ending in 2, and dskMomentSlideStart must map picture 2 back to position 1.
    EXPECT_EQ(slides.at(1).id, QStringLiteral("moment-42-2"));
    EXPECT_EQ(dskMomentSlideStart(slides, 42, 2), 1);
    EXPECT_EQ(dskMomentSlideStart(slides, 42, 1), std::nullopt) << "the blank image opens nothing";
}

TEST(MomentRulesTest, CommentKeysSendOnTheBrandsChordOnly)
{
    using D = DskMomentKeyDecision;
    struct Case
    {
        bool sendsOnEnter;
        Qt::KeyboardModifiers modifiers;
        int key;
        bool canSend;
        bool composing;
        D expected;
    };
    // The keypad modifier does not count, so keypad Enter sends like Return. Control or Alt makes
    // the chord a different one, which is passed on. When there is nothing to send, the sending
    // chord is swallowed so that it does not reach the field as a line break. During input method
    // composition Return is passed on, since it belongs to the composition.
    const QList<Case> cases{
        {true, Qt::NoModifier, Qt::Key_Return, true, false, D::send},
        {true, Qt::KeypadModifier, Qt::Key_Enter, true, false, D::send},
        {true, Qt::ShiftModifier, Qt::Key_Return, true, false, D::pass},
        {false, Qt::ShiftModifier, Qt::Key_Return, true, false, D::send},
        {false, Qt::NoModifier, Qt::Key_Return, true, false, D::pass},
        {true, Qt::ControlModifier, Qt::Key_Return, true, false, D::pass},
        {false, Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Return, true, false, D::pass},
        {true, Qt::NoModifier, Qt::Key_Return, false, false, D::swallow},
        {true, Qt::NoModifier, Qt::Key_Return, true, true, D::pass},
        {true, Qt::NoModifier, Qt::Key_A, true, false, D::pass},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        EXPECT_EQ(dskMomentCommentKey(c.sendsOnEnter, c.modifiers, c.key, c.canSend, c.composing), c.expected) << i;
    }
    EXPECT_EQ(dskMomentCommentHint(true), QStringLiteral("Shift + Enter 换行 · Enter 发送"));
    EXPECT_EQ(dskMomentCommentHint(false), QStringLiteral("Enter 换行 · Shift + Enter 发送"));
}

} // namespace
} // namespace orvane::test
