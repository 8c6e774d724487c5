/*
 * Tests how a notice's body is put on screen: picture addresses are joined to the API base, blank
 * ones are dropped, and the rest become square tiles beside either rich or plain text. The grid
 * tests drive the grid directly, while the body tests build a whole body through a fixture that
 * fills in the base address and theme. Pictures come from a hand-held loader, so a test can look
 * at what was asked for, or destroy the widget, before it lets the answers through.
 */
#include "notices/notice_detail_body.h"

#include "core/async/signal_once.h"
#include "notices/notice_image_grid.h"
#include "notices/notice_rich_text.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// The trailing slash matters: "/files/a.png" and "files/a.png" must both come out with a single
// slash after the host.
const QString kBase = QStringLiteral("https://api.example.test/");

// Spaces around an address are cut, and one that is not absolute gets exactly one slash between
// base and path, whichever side already has one. An empty base still gives a rooted path.
TEST(NoticeAbsoluteUrl, JoinsRelativeAddressesToTheApiBase)
{
    struct Case
    {
        QString url, base, expected;
    };
    const QList<Case> cases = {
        {QStringLiteral(" https://cdn.test/a.png "), kBase, QStringLiteral("https://cdn.test/a.png")},
        {QStringLiteral("http://cdn.test/a.png"), kBase, QStringLiteral("http://cdn.test/a.png")},
        {QStringLiteral("/files/a.png"), kBase, QStringLiteral("https://api.example.test/files/a.png")},
        {QStringLiteral("files/a.png"), kBase, QStringLiteral("https://api.example.test/files/a.png")},
        {QStringLiteral("files/a.png"), QStringLiteral("https://api.example.test"),
         QStringLiteral("https://api.example.test/files/a.png")},
        {QStringLiteral("files/a.png"), QString(), QStringLiteral("/files/a.png")},
        {QStringLiteral("/files/a.png"), QString(), QStringLiteral("/files/a.png")},
        // Only the exact lower-case schemes count as absolute.
        {QStringLiteral("ftp://x/a.png"), kBase, QStringLiteral("https://api.example.test/ftp://x/a.png")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noticeAbsoluteUrlOn(c.url, c.base), c.expected) << c.url.toStdString();
}

// Blanks at 1 and 4 leave 0, 2, 3, 5, 6, 7, 8, 9 and 10, exactly nine pictures. From the second
// tile on, a tile's index therefore differs from the number in its address.
QStringList elevenWithTwoBlank()
{
    QStringList images;
    for (int i = 0; i < 11; ++i)
        images.append(i == 1 || i == 4 ? QStringLiteral("  ") : QStringLiteral("/img/%1.png").arg(i));
    return images;
}

// A picture fetch the test answers by hand: loads wait until `gate` is renamed.
struct HeldLoads
{
    QObject gate;
    QStringList asked;
    // Read only after a load wakes, so it may be set at any time before release(); left unset, the
    // loads answer with a null image.
    QImage answer;

    // The loader keeps a pointer to this object, so a HeldLoads has to outlive the loads it
    // started. Each address is noted before the wait, which lets a test check the requests while
    // none is answered.
    NoticeImageLoad load()
    {
        return [this](QString url) -> QCoro::Task<QImage> {
            asked.append(url);
            co_await signalOnce(&gate, &QObject::objectNameChanged, &gate);
            QImage copy = answer; // QCoro moves from what co_return names
            co_return copy;
        };
    }
    // setObjectName() signals only a real change, so the name grows by one letter each time; one
    // call wakes every load waiting at that moment.
    void release() { gate.setObjectName(gate.objectName() + u'x'); }
};

TEST(NoticeImageGrid, ShowsTheFirstNineNonBlankPicturesAndOpensThemAsSlides)
{
    const OvixTheme theme = ovixSnowTheme();
    QList<NoticeImageOpenRequest> opened;
    HeldLoads loads;
    NoticeImageGrid grid(elevenWithTwoBlank(), theme, loads.load(),
                         [&opened](const NoticeImageOpenRequest &request) { opened.append(request); }, nullptr, kBase);
    grid.resize(330, grid.heightForWidth(330));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QList<QAbstractButton *> tiles = grid.findChildren<QAbstractButton *>();
    ASSERT_EQ(tiles.size(), 9);
    EXPECT_EQ(grid.addresses().first(), QStringLiteral("https://api.example.test/img/0.png"));
    EXPECT_EQ(grid.addresses().last(), QStringLiteral("https://api.example.test/img/10.png"));
    EXPECT_EQ(loads.asked, grid.addresses());
    EXPECT_EQ(grid.height(), 3 * 106 + 2 * kNoticeImageGap);

    auto *third = grid.findChild<QAbstractButton *>(QStringLiteral("noticeImage-2"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->geometry(), QRect(2 * (106 + kNoticeImageGap), 0, 106, 106));
    third->click();
    ASSERT_EQ(opened.size(), 1);
    // Index 2 is the picture numbered 3, because the blank address at 1 takes no tile; slides and
    // tags count tiles in the same way.
    EXPECT_EQ(opened[0].index, 2);
    EXPECT_EQ(opened[0].url, QStringLiteral("https://api.example.test/img/3.png"));
    ASSERT_EQ(opened[0].slides.size(), 9);
    EXPECT_EQ(opened[0].slides[8], (NoticeImageSlide{QStringLiteral("https://api.example.test/img/10.png"),
                                                     QStringLiteral("notice-8")}));
    loads.release();
    QCoreApplication::processEvents();
}

// The side is a third of the width left after two gaps of 6, rounded down: 331 gives 319 / 3 =
// 106. A width of 5 is less than the gaps alone, so the side stops at 0 instead of going negative.
TEST(NoticeImageGrid, TilesAreSquaresInThreeColumns)
{
    EXPECT_EQ(noticeImageTileRect(0, 330), QRect(0, 0, 106, 106));
    EXPECT_EQ(noticeImageTileRect(4, 330), QRect(112, 112, 106, 106));
    EXPECT_EQ(noticeImageTileRect(8, 331), QRect(224, 224, 106, 106)); // the odd pixel is left over
    EXPECT_EQ(noticeImageTileRect(0, 5), QRect(0, 0, 0, 0));
}

TEST(NoticeImageGrid, ASinglePictureOpensWithoutSlides)
{
    const NoticeImageOpenRequest request = noticeImageOpenRequest({QStringLiteral("https://a.test/1.png")}, 0);
    EXPECT_EQ(request.url, QStringLiteral("https://a.test/1.png"));
    EXPECT_EQ(request.tag, QStringLiteral("notice-0"));
    EXPECT_TRUE(request.slides.isEmpty());
}

TEST(NoticeImageGrid, AGridDestroyedWhileItsPicturesLoadIgnoresTheirAnswers)
{
    const OvixTheme theme = ovixSnowTheme();
    HeldLoads loads;
    loads.answer = QImage(8, 8, QImage::Format_RGB32);
    loads.answer.fill(Qt::red);
    auto grid = std::make_unique<NoticeImageGrid>(QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}, theme,
                                                  loads.load(), NoticeImageOpen{}, nullptr, kBase);
    ASSERT_EQ(loads.asked.size(), 2);
    // The order is the point: both loads are asked for and still waiting when the grid goes, so
    // their answers arrive with no tiles to fill.
    grid.reset();
    loads.release();
    QCoreApplication::processEvents();
    SUCCEED(); // the sanitizers judge this one
}

class NoticeDetailBodyTest : public ::testing::Test
{
protected:
    // Overwrites any apiBase in the given services, so a test sets only the parts it needs.
    std::unique_ptr<NoticeDetailBody> body(const NoticeBodyContent &content, NoticeBodyServices services = {})
    {
        services.apiBase = kBase;
        return std::make_unique<NoticeDetailBody>(content, theme_, std::move(services));
    }
    const OvixTheme theme_ = ovixSnowTheme();
};

// Html made of whitespace alone counts as none, and the text takes its place. The label has to be
// set to plain text, since QLabel's default would detect the bold tags and render them.
TEST_F(NoticeDetailBodyTest, PlainAndBlankHtmlNoticesShowTheirTextAsPlainText)
{
    struct Case
    {
        const char *name;
        NoticeBodyContent content;
    };
    const QList<Case> cases = {
        {"plain", {QStringLiteral("<b>维护</b> 通知"), {}, {}}},
        {"html of spaces, no pictures", {QStringLiteral("<b>维护</b> 通知"), QStringLiteral("   \n "), {}}},
    };
    for (const Case &c : cases) {
        auto shown = body(c.content);
        ASSERT_NE(shown->plainText(), nullptr) << c.name;
        EXPECT_EQ(shown->plainText()->text(), c.content.text) << c.name;
        EXPECT_EQ(shown->plainText()->textFormat(), Qt::PlainText) << c.name;
        EXPECT_EQ(shown->richText(), nullptr) << c.name;
        EXPECT_EQ(shown->imageGrid(), nullptr) << c.name;
    }
}

// Html that is not blank wins over the text, so "fallback" must not appear; the pictures come
// along in either case.
TEST_F(NoticeDetailBodyTest, HtmlShowsAsRichTextAboveThePictures)
{
    auto shown = body({QStringLiteral("fallback"), QStringLiteral(" <b>维护</b> "), {QStringLiteral("a.png")}});
    ASSERT_NE(shown->richText(), nullptr);
    EXPECT_EQ(shown->richText()->document()->toPlainText(), QStringLiteral("维护"));
    EXPECT_EQ(shown->plainText(), nullptr);
    ASSERT_NE(shown->imageGrid(), nullptr);
    EXPECT_EQ(shown->imageGrid()->addresses(), QStringList{QStringLiteral("https://api.example.test/a.png")});

    auto textAndPictures = body({QStringLiteral("只有文字"), QString(), {QStringLiteral("a.png")}});
    ASSERT_NE(textAndPictures->plainText(), nullptr);
    EXPECT_NE(textAndPictures->imageGrid(), nullptr);
}

// Each step of the index turns the hue by 40 degrees, coming round to the start at 9; the ellipse
// keeps a tile from being one flat colour.
QImage samplePicture(int index)
{
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(index * 40 % 360, 120, 220));
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QPoint(80, 50), 30, 30);
    return picture;
}

TEST_F(NoticeDetailBodyTest, ARenderedBodyShowsTextListLinkAndTiles)
{
    test::ShotFont font;
    HeldLoads loads;
    loads.answer = samplePicture(3);
    NoticeBodyServices services;
    services.loadImage = loads.load();
    auto shown = body({QString(),
                       QStringLiteral("<p><b>版本 2.4 更新公告</b></p><p>本次更新内容：</p><ol><li>消息支持<i>引用回复</i></li>"
                                      "<li>群公告支持<u>图片</u></li></ol><p>详情请见 <a href=\"https://example.test/"
                                      "notes\">更新说明</a>。&lt;感谢支持&gt;</p><script>steal()</script>"),
                       {QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral(""), QStringLiteral("3.png"),
                        QStringLiteral("4.png")}},
                      std::move(services));
    // The auto-filled background is painted with the palette's Window colour, so the theme's page
    // colour has to be put there first.
    QPalette palette = shown->palette();
    palette.setColor(QPalette::Window, theme_.pageBg);
    shown->setPalette(palette);
    shown->setAutoFillBackground(true);
    shown->resize(360, 520);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    loads.release();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_NE(shown->imageGrid(), nullptr);
    // Five addresses were given, and the empty third one takes no tile.
    EXPECT_EQ(shown->imageGrid()->findChildren<QAbstractButton *>().size(), 4);
    EXPECT_FALSE(shown->richText()->document()->toPlainText().contains(QStringLiteral("steal")));
    EXPECT_TRUE(test::shotShowsContent(*shown, QStringLiteral("notice_detail_body.png")));
}

} // namespace
} // namespace orvane
