/*
 * Checks the placeholder rows behind the shell's panes, the page colour chosen per skin, and the
 * frame that either centres a page in a fixed-width column or lets it fill the window. The frame
 * tests use real widgets: resize, show, then processEvents, because Qt lays the child out while
 * handling events and its geometry is not settled earlier. The last test draws avatars in three
 * skins over two palettes, then a framed page, and checks that each shot has content.
 */
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/brand.h"
#include "desktop/shell/dsk_preview_catalog.h"
#include "desktop/shell/win_avatar.h"
#include "desktop/shell/win_desktop_page_frame.h"
#include "desktop/shell/win_skin_spec.h"
#include "scoped_env.h"
#include "shot.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskPreviewCatalogTest, MessagesAreTheSameFiveRowsEveryTime)
{
    const QList<DskListEntry> first = dskEntriesFor(DskPane::messages);
    // Equal addresses mean that dskPreviewMessages() hands out a reference to one list; the next
    // check compares rows by value instead.
    EXPECT_EQ(&dskPreviewMessages(), &dskPreviewMessages());
    EXPECT_EQ(dskEntriesFor(DskPane::messages), first);
    ASSERT_EQ(first.size(), 5);
    const QStringList fixedKeys = {first[2].key, first[3].key, first[4].key};
    EXPECT_EQ(fixedKeys, (QStringList{QStringLiteral("service"), QStringLiteral("files"), QStringLiteral("orvane")}));
    EXPECT_TRUE(first[0].title.startsWith(QStringLiteral("项目对接 · ")));
    EXPECT_EQ(first[4].title, Brand::current().displayName);
    EXPECT_EQ(first[2].preview, QStringLiteral("[图片]"));
    for (const DskListEntry &row : first) {
        EXPECT_FALSE(row.key.isEmpty());
        EXPECT_EQ(row.unread, 0) << row.key.toStdString();
        EXPECT_FALSE(row.pinned || row.muted || row.isTeam) << row.key.toStdString();
    }
}

TEST(DskPreviewCatalogTest, OtherPanesHaveOnePlaceholderRow)
{
    const struct
    {
        DskPane pane;
        const char *key;
        QString title;
    } cases[] = {
        {DskPane::contacts, "contacts", QStringLiteral("联络")},
        {DskPane::favorites, "favorites", QStringLiteral("社交")},
        {DskPane::settings, "settings", QStringLiteral("设置")},
        {DskPane::me, "me", QStringLiteral("我凡")},
    };
    for (const auto &c : cases) {
        const QList<DskListEntry> rows = dskEntriesFor(c.pane);
        // ASSERT leaves the whole test, so a pane with the wrong row count also keeps the panes
        // after it from being checked; it guards the rows[0] reads.
        ASSERT_EQ(rows.size(), 1) << c.key;
        EXPECT_EQ(rows[0].key, QLatin1String(c.key));
        EXPECT_EQ(rows[0].title, c.title) << c.key;
        EXPECT_EQ(rows[0].preview, QStringLiteral("列表占位")) << c.key;
        EXPECT_TRUE(rows[0].timeText.isEmpty()) << c.key;
    }
    EXPECT_EQ(dskPaneName(DskPane::favorites), QStringLiteral("DskPane.favorites"));
    EXPECT_EQ(winSkinIdName(WinSkinId::c), QStringLiteral("WinSkinId.c"));
}

TEST(WinDesktopPageFrameTest, BackgroundByVariant)
{
    const struct
    {
        const char *what;
        const WinSkinSpec &skin;
        const SkinPalette &palette;
        // Full ARGB values with alpha FF. Skin A is listed with both palettes because its page
        // colour depends on the palette: DEE3E0 over snow, 1B201D over dark.
        QRgb expected;
    } cases[] = {
        {"B", kWinSkinB, SkinPalette::snow(), 0xFF1B4430},
        {"C", kWinSkinC, SkinPalette::dark(), 0xFFE8F3E8},
        {"A over snow bar", kWinSkinA, SkinPalette::snow(), 0xFFDEE3E0},
        {"A over dark bar", kWinSkinA, SkinPalette::dark(), 0xFF1B201D},
    };
    for (const auto &c : cases)
        EXPECT_EQ(winDesktopPageColour(c.skin, c.palette), c.expected) << c.what;
}

// A page whose height follows its content, as the flows' cards do.
QWidget *shellSamplePage()
{
    // Starts without a parent. Every caller hands it to a WinDesktopPageFrame, under which it
    // becomes a descendant widget, so Qt deletes it with the frame and callers must not.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sample-page"));
    auto *column = new QVBoxLayout(page);
    column->addWidget(new QLabel(QStringLiteral("找回密码")));
    column->addWidget(new QLabel(QStringLiteral("输入注册邮箱，我们会发送验证码")));
    return page;
}

TEST(WinDesktopPageFrameTest, FramesOnlyOnTheDesktopHost)
{
    const struct
    {
        const char *what;
        // Three states: true or false decides by itself, while nullopt leaves the choice to
        // ORVANE_TEST_HARNESS, where "true" turns framing off.
        std::optional<bool> flag;
        std::optional<QByteArray> harness;
        bool framed;
    } cases[] = {
        {"flag off", false, std::nullopt, false},
        {"flag on beats the harness", true, QByteArray("true"), true},
        {"no flag, harness: host off", std::nullopt, QByteArray("true"), false},
        {"no flag, no harness: host on", std::nullopt, std::nullopt, true},
    };
    for (const auto &c : cases) {
        const test::ScopedEnv harness("ORVANE_TEST_HARNESS", c.harness);
        WinDesktopPageFrame frame(shellSamplePage(), SkinPalette::snow(), c.flag);
        frame.resize(1200, 800);
        frame.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.framed(), c.framed) << c.what;
        EXPECT_EQ(frame.findChild<QWidget *>(QStringLiteral("win-desktop-page")) != nullptr, c.framed) << c.what;
        const QRect child = frame.child()->geometry();
        if (c.framed) {
            EXPECT_EQ(child.width(), 560) << c.what;
            // The 560 wide column is centred across but starts at the top: (1200 - 560) / 2 = 320,
            // y = 0.
            EXPECT_EQ(frame.child()->mapTo(&frame, QPoint(0, 0)), QPoint(320, 0)) << c.what;
            // The height comes from the page's content, so it must not stretch to the frame's 800.
            EXPECT_LT(child.height(), 800) << c.what;
        } else {
            EXPECT_EQ(child, frame.rect()) << c.what;
        }
    }
}

TEST(WinDesktopPageFrameTest, NarrowBoxGivesTheChildItsWholeWidthAndBackgroundIsPainted)
{
    WinDesktopPageFrame frame(shellSamplePage(), SkinPalette::snow(), true);
    frame.resize(400, 300);
    frame.show();
    QCoreApplication::processEvents();
    // At 400 wide there is no room for the 560 column, so the child starts at x = 0 and takes all
    // 400. Its own height is fed back into the expected rectangle, which leaves the height
    // unchecked.
    EXPECT_EQ(frame.child()->geometry(), QRect(0, 0, 400, frame.child()->geometry().height()));
    const QImage image = frame.grab().toImage();
    // Near the bottom edge, below where the short page ends, so the frame's own background shows.
    // The expected colour uses the compiled-in skin, which parse() yields without a letter.
    EXPECT_EQ(image.pixel(5, 295), winDesktopPageColour(WinSkinSpec::parse(), SkinPalette::snow()));
}

// Set ORVANE_SNAPSHOT_DIR to look at the avatars on both palettes and a framed page.
TEST(ShellSkinShots, Render)
{
    const QList<std::pair<const SkinPalette *, QString>> palettes = {
        {&SkinPalette::snow(), QStringLiteral("snow")}, {&SkinPalette::dark(), QStringLiteral("dark")}};
    for (const auto &[palette, name] : palettes) {
        for (const WinSkinSpec *skin : {&kWinSkinA, &kWinSkinB, &kWinSkinC}) {
            QWidget strip;
            strip.setAutoFillBackground(true);
            QPalette colours = strip.palette();
            colours.setColor(QPalette::Window, palette->pageBg);
            strip.setPalette(colours);
            auto *row = new QHBoxLayout(&strip);
            row->setContentsMargins(16, 16, 16, 16);
            row->setSpacing(12);
            // Covers inputs that change an avatar's look: an empty name, a negative seed, a team,
            // a highlight and a smaller size. Seeds -4, 0 and 5 leave 1, 0 and 2 when their
            // magnitudes are divided by 3, so the first three faces take different greens in skin
            // B.
            const struct
            {
                const char *name;
                qint64 seed;
                bool team;
                bool highlight;
                double size;
            } faces[] = {
                {"林晓", -4, false, false, 44}, {"", 0, false, true, 44}, {"mia", 5, false, false, 36},
                {"产品设计组", 7, true, false, 44}, {"客服", 2, true, true, 44},
            };
            for (const auto &face : faces) {
                WinAvatarSpec spec;
                spec.name = QString::fromUtf8(face.name);
                spec.seed = face.seed;
                spec.team = face.team;
                spec.highlight = face.highlight;
                spec.size = face.size;
                row->addWidget(new WinAvatar(*skin, spec));
            }
            strip.resize(strip.sizeHint());
            strip.show();
            QCoreApplication::processEvents();
            // The last character of a name such as WinSkinId.c becomes the suffix, giving
            // shell-avatars-dark-c.png and so one file name per palette and skin.
            EXPECT_TRUE(test::shotShowsContent(
                strip, QStringLiteral("shell-avatars-%1-%2.png").arg(name, winSkinIdName(skin->id).right(1))));
        }
    }
    auto *card = shellSamplePage();
    // Makes the card paint its own background instead of letting the frame's colour show through.
    card->setAutoFillBackground(true);
    WinDesktopPageFrame frame(card, SkinPalette::snow(), true);
    frame.resize(1200, 500);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(frame, QStringLiteral("shell-page-frame.png")));
}

} // namespace
} // namespace orvane
