/*
 * Checks avatars and team badges in two layers: plain functions that decide what to draw, and the
 * widgets that show it. The function tests are mostly tables covering the letter taken from a
 * name, the cells of a team mosaic, the look of a single avatar and the parts of a level badge.
 * The widget tests then check what is kept, hidden or replaced, for example when a picture arrives
 * or an icon fails. Pictures are handed over by the tests themselves, so nothing here waits for
 * loading. The last test lays most of these widgets out on one sheet and draws it in the light and
 * the dark theme.
 */
#include "ui/kit/avatar.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/badge.h"
#include "ui/theme/ovix_theme.h"
#include "core/records/team_directory_faces.h"
#include "shot.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// What is drawn, at three times the size (the avatars are small); kept under
// ORVANE_SNAPSHOT_DIR when set.
QImage avatarSnapshot(QWidget &widget, const char *name)
{
    // The pixmap has three times the pixels but also a ratio of 3, so the widget still paints at
    // its own logical size: 720 by 220 becomes 2160 by 660 pixels without being scaled up
    // afterwards.
    QPixmap picture(widget.size() * 3);
    picture.setDevicePixelRatio(3);
    // A new pixmap has undefined contents, so it is cleared before the widget paints over it.
    picture.fill(Qt::transparent);
    widget.render(&picture);
    return test::keepShot(picture.toImage(), QString::fromLatin1(name));
}

TEST(AvatarMark, PicksHanOrUpperLatinElseFallback)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    // Only the first visible character decides, and it has to be a single code point; a later
    // letter is never searched for, so "1abc" gives the fallback and not "A". A Latin letter
    // counts when its upper case is one letter from A to Z: the dotless i passes, while the
    // accented e does not.
    const Case cases[] = {
        {QStringLiteral("  张三"), QStringLiteral("张")},
        {QStringLiteral("alice"), QStringLiteral("A")},
        {QStringLiteral(" Bob "), QStringLiteral("B")},
        {QString(QChar(0x3400)), QString(QChar(0x3400))},  // first of the Han block extension A
        {QString(QChar(0xF900)), QString(QChar(0xF900))},  // compatibility ideographs
        {QString(QChar(0x3300)), QStringLiteral("?")},     // CJK compatibility, not Han
        {QStringLiteral("1abc"), QStringLiteral("?")},
        {QStringLiteral("élan"), QStringLiteral("?")},
        {QStringLiteral("e\u0301lan"), QStringLiteral("?")}, // one character of two code points
        {QStringLiteral("😀 Sam"), QStringLiteral("?")},
        {QStringLiteral("ａbc"), QStringLiteral("?")}, // full-width letter
        {QStringLiteral("ßen"), QStringLiteral("?")},  // upper-cases to two letters
        {QStringLiteral("ıvan"), QStringLiteral("I")}, // dotless i upper-cases to one Latin letter
        {QString::fromUcs4(U"\U00020000x"), QStringLiteral("?")}, // Han, but outside the two blocks
        {QStringLiteral("中\u0301文"), QStringLiteral("?")}, // Han with a combining mark: two code points
        {QString(), QStringLiteral("?")},
        {QStringLiteral(" \t "), QStringLiteral("?")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(avatarMark(c.name), c.expected) << c.name.toStdString();
    // A caller's own fallback replaces the question mark both for an empty name and for one whose
    // first character does not qualify.
    EXPECT_EQ(avatarMark(QString(), QStringLiteral("·")), QStringLiteral("·"));
    EXPECT_EQ(avatarMark(QStringLiteral("7"), QStringLiteral("·")), QStringLiteral("·"));
}

TEST(TeamAvatarCells, MosaicRowsMatchTheLayoutTable)
{
    struct Case
    {
        int count;
        double side;
        QList<QRectF> expected;
    };
    // Cells keep 1 unit from the edge and 1 from each other. Up to four faces use at most two
    // columns, so at 40 a cell is (40 - 3) / 2 = 18.5 wide; from five on there are three columns
    // of (40 - 4) / 3 = 12. A short row is centred: two cells of 12 take 25 with their gap, so
    // they start at (40 - 25) / 2 = 7.5. The short row comes first for 3, 7 and 8 faces but last
    // for 5, and the order of the rectangles matters to the comparison.
    const Case cases[] = {
        {1, 40, {QRectF(1, 1, 38, 38)}},
        {2, 40, {QRectF(1, 1, 18.5, 38), QRectF(20.5, 1, 18.5, 38)}},
        {3, 44, {QRectF(11.75, 1, 20.5, 20.5), QRectF(1, 22.5, 20.5, 20.5), QRectF(22.5, 22.5, 20.5, 20.5)}},
        {4, 40, {QRectF(1, 1, 18.5, 18.5), QRectF(20.5, 1, 18.5, 18.5), QRectF(1, 20.5, 18.5, 18.5), QRectF(20.5, 20.5, 18.5, 18.5)}},
        {5, 40, {QRectF(1, 1, 12, 12), QRectF(14, 1, 12, 12), QRectF(27, 1, 12, 12), QRectF(7.5, 14, 12, 12), QRectF(20.5, 14, 12, 12)}},
        {7, 40, {QRectF(14, 1, 12, 12), QRectF(1, 14, 12, 12), QRectF(14, 14, 12, 12), QRectF(27, 14, 12, 12),
                 QRectF(1, 27, 12, 12), QRectF(14, 27, 12, 12), QRectF(27, 27, 12, 12)}},
        {8, 40, {QRectF(7.5, 1, 12, 12), QRectF(20.5, 1, 12, 12), QRectF(1, 14, 12, 12), QRectF(14, 14, 12, 12),
                 QRectF(27, 14, 12, 12), QRectF(1, 27, 12, 12), QRectF(14, 27, 12, 12), QRectF(27, 27, 12, 12)}},
        // Out of range counts are kept to 1..9.
        {0, 40, {QRectF(1, 1, 38, 38)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(teamAvatarCellRects(c.count, c.side), c.expected) << c.count << " at " << c.side;
    // The upper end of the same limit: 12 faces are laid out as 9.
    EXPECT_EQ(teamAvatarCellRects(12, 40), teamAvatarCellRects(9, 40));
}

TEST(TeamAvatarCells, EveryMosaicStaysInsideWithoutOverlap)
{
    // A side of 57 gives three-column cells of 53 / 3, which has no exact binary value, so
    // rounding at the edges is covered too.
    for (double side : {40.0, 44.0, 57.0}) {
        for (int count = 1; count <= 9; ++count) {
            const QList<QRectF> cells = teamAvatarCellRects(count, side);
            ASSERT_EQ(cells.size(), count);
            for (int i = 0; i < cells.size(); ++i) {
                EXPECT_TRUE(QRectF(1, 1, side - 2, side - 2).contains(cells[i])) << count << "/" << i << " at " << side;
                // QRectF::intersects is false for rectangles that merely touch, so this forbids
                // shared area, not shared edges.
                for (int j = i + 1; j < cells.size(); ++j)
                    EXPECT_FALSE(cells[i].intersects(cells[j])) << count << ": " << i << " and " << j;
            }
        }
    }
}

TEST(AvatarLookRules, ShapeFillAndLetterFollowTheSpec)
{
    // The spec is filled by position: side, name, picture address, corner radius, height, then the
    // tile and placeholder flags. The second argument says whether a picture is at hand, apart
    // from whether the spec has an address.
    const auto look = [](AvatarSpec spec, bool picture = false) { return avatarLook(spec, picture); };
    // Neither radius nor height is given, so the corner falls to 8 and the height to the side.
    const AvatarLook plain = look({40, QStringLiteral("lin")});
    EXPECT_EQ(plain.clip, AvatarLook::Clip::Rounded);
    EXPECT_EQ(plain.radius, 8);
    EXPECT_EQ(plain.fill, AvatarLook::Fill::Marks);
    EXPECT_EQ(plain.background, AvatarLook::Background::BrandGradient);
    EXPECT_TRUE(plain.glyph);
    EXPECT_EQ(plain.letter, QStringLiteral("L"));
    EXPECT_DOUBLE_EQ(plain.glyphSize, 0.78 * 40);

    // An oval needs a radius of at least half the side, 20 of 40, and a height equal to the side;
    // 19.9 or a height of 60 leaves a rounded rectangle.
    EXPECT_EQ(look({40, QString(), std::nullopt, 20.0}).clip, AvatarLook::Clip::Oval);
    EXPECT_EQ(look({40, QString(), std::nullopt, 19.9}).clip, AvatarLook::Clip::Rounded);
    EXPECT_EQ(look({40, QString(), std::nullopt, 20.0, 60.0}).clip, AvatarLook::Clip::Rounded); // not round when taller
    // The glyph follows the shorter side: 0.78 * 30 = 23.4, not 0.78 * 40 = 31.2.
    EXPECT_DOUBLE_EQ(look({40, QString(), std::nullopt, std::nullopt, 30.0}).glyphSize, 0.78 * 30);

    // A blank address and an address without a picture (loading or failed) both show the marks.
    for (const std::optional<QString> &url : {std::optional<QString>(QStringLiteral("  ")), std::optional<QString>(QStringLiteral("/a.256.jpg"))}) {
        const AvatarLook marks = look({40, QStringLiteral("王"), url});
        EXPECT_EQ(marks.fill, AvatarLook::Fill::Marks);
        EXPECT_EQ(marks.background, AvatarLook::Background::BrandGradient);
        EXPECT_TRUE(marks.glyph);
    }
    // Only an address that is not blank together with a picture switches the fill, and the soft
    // accent then takes the place of the gradient behind it.
    const AvatarLook picture = look({40, QStringLiteral("王"), QStringLiteral("/a.256.jpg")}, true);
    EXPECT_EQ(picture.fill, AvatarLook::Fill::Picture);
    EXPECT_EQ(picture.background, AvatarLook::Background::AccentSoft);
    // A picture handed over for a blank address is not used.
    EXPECT_EQ(look({40, QStringLiteral("王"), QStringLiteral(" ")}, true).fill, AvatarLook::Fill::Marks);

    // The tile flag wins over the radius: 20 is given, yet there is no clip and the radius is 0.
    // The glyph goes as well, leaving the letter on a soft accent.
    const AvatarLook tile = look({12, QStringLiteral("ann"), std::nullopt, 20.0, std::nullopt, true});
    EXPECT_EQ(tile.clip, AvatarLook::Clip::None);
    EXPECT_EQ(tile.radius, 0);
    EXPECT_EQ(tile.background, AvatarLook::Background::AccentSoft);
    EXPECT_FALSE(tile.glyph);

    // With no name the letter is a dot here instead of the question mark, sized 0.42 * 50 = 21.
    const AvatarLook placeholder = look({50, QString(), std::nullopt, std::nullopt, std::nullopt, false, true});
    EXPECT_EQ(placeholder.fill, AvatarLook::Fill::Placeholder);
    EXPECT_EQ(placeholder.letter, QStringLiteral("·"));
    EXPECT_DOUBLE_EQ(placeholder.placeholderFont, 0.42 * 50);
    // The placeholder look is only for avatars without an address.
    EXPECT_EQ(look({50, QString(), QStringLiteral("/x.jpg"), std::nullopt, std::nullopt, false, true}).fill, AvatarLook::Fill::Marks);
    // With both flags set, the tile one wins and the marks are drawn.
    EXPECT_EQ(look({50, QString(), std::nullopt, std::nullopt, std::nullopt, true, true}).fill, AvatarLook::Fill::Marks);
}

TEST(AvatarLookRules, LetterStyleByShorterSide)
{
    struct Case
    {
        double side;
        AvatarLook::LetterStyle expected;
    };
    // Each limit belongs to the larger style: exactly 64, 40 and 16 still get it, and a tenth less
    // drops to the next one down.
    const Case cases[] = {
        {64, AvatarLook::LetterStyle::TitleLarge},    {63.9, AvatarLook::LetterStyle::TitleMedium},
        {40, AvatarLook::LetterStyle::TitleMedium},   {39.9, AvatarLook::LetterStyle::BodySmall},
        {16, AvatarLook::LetterStyle::BodySmall},     {15.9, AvatarLook::LetterStyle::BodySmallAt10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(avatarLook({c.side, QStringLiteral("a")}, false).letterStyle, c.expected) << c.side;
    // The shorter side decides.
    EXPECT_EQ(avatarLook({80, QStringLiteral("a"), std::nullopt, std::nullopt, 30.0}, false).letterStyle,
              AvatarLook::LetterStyle::BodySmall);
}

TEST(OvixTeamAvatarWidget, KeepsNineFacesAndPlacesTheBadge)
{
    const OvixTheme theme = ovixSnowTheme();
    QList<TeamAvatarFace> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(TeamAvatarFace{QStringLiteral("m%1").arg(i), std::nullopt});
    // Twelve faces go in and the first nine stay, in their order; the last argument asks for the
    // badge.
    OvixTeamAvatar many(theme, 40, twelve, std::nullopt, true);
    EXPECT_EQ(many.faces(), twelve.mid(0, 9));
    EXPECT_EQ(many.cellRects().size(), 9);
    auto *badge = many.findChild<QWidget *>(QStringLiteral("teamAvatarBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("群"));
    // A widget's geometry is in whole pixels while the badge rectangle is fractional, so the
    // widget has to enclose it rather than equal it.
    EXPECT_TRUE(QRectF(badge->geometry()).contains(teamBadgeRect(40)));
    // The badge is 0.28 * 40 = 11.2 across and sits in the bottom right corner, starting at 40 -
    // 11.2 = 28.8.
    EXPECT_EQ(teamBadgeRect(40), QRectF(28.8, 28.8, 11.2, 11.2));

    OvixTeamAvatar none(theme, 40, {});
    // An empty team still gets one face, named with a question mark, so the mosaic is never
    // without a cell.
    EXPECT_EQ(none.faces(), (QList<TeamAvatarFace>{{QStringLiteral("?"), std::nullopt}}));
    EXPECT_EQ(none.findChild<QWidget *>(QStringLiteral("teamAvatarBadge")), nullptr);

    // The team's picture replaces the mosaic only once it is there.
    OvixTeamAvatar pictured(theme, 40, twelve, QStringLiteral("/t.256.jpg"));
    // Having an address is not enough: the mosaic stays until setPicture hands over the pixels.
    EXPECT_FALSE(pictured.showsPicture());
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    pictured.setPicture(picture);
    EXPECT_TRUE(pictured.showsPicture());
}

TEST(TeamLevelBadgeRules, ModeAndIconDecideWhatShows)
{
    struct Case
    {
        QString name, mode;
        std::optional<QString> icon;
        bool showIcon, showName;
    };
    // The icon needs a mode that allows it and an address that is not blank. The name shows
    // whenever it is not blank, except in icon_only with a usable icon; without one the name steps
    // in, so the badge does not end up empty. A blank name with no icon shows nothing.
    const Case cases[] = {
        {QStringLiteral(" 金牌 "), QStringLiteral("name"), QStringLiteral("/i.png"), false, true},
        {QStringLiteral("金牌"), QStringLiteral("icon_only"), std::nullopt, false, true},
        {QStringLiteral("金牌"), QStringLiteral("icon_only"), QStringLiteral(" "), false, true},
        {QStringLiteral("金牌"), QStringLiteral("icon_only"), QStringLiteral("/i.png"), true, false},
        {QStringLiteral("金牌"), QStringLiteral("name_icon"), QStringLiteral("/i.png"), true, true},
        {QStringLiteral("金牌"), QStringLiteral("name_icon"), std::nullopt, false, true},
        {QStringLiteral(" "), QStringLiteral("name"), std::nullopt, false, false},
        {QString(), QStringLiteral("icon_only"), std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const TeamLevelBadgeParts parts = teamLevelBadgeParts(c.name, c.mode, c.icon);
        EXPECT_EQ(parts.showIcon, c.showIcon) << c.name.toStdString() << " " << c.mode.toStdString();
        EXPECT_EQ(parts.showName, c.showName) << c.name.toStdString() << " " << c.mode.toStdString();
    }
    EXPECT_EQ(teamLevelBadgeParts(QStringLiteral(" 金牌 "), QStringLiteral("name"), std::nullopt).name, QStringLiteral("金牌"));
}

TEST(TeamLevelBadgeWidget, IconOnlyIsEighteenSquareAndAFailedIconShowsTheName)
{
    const OvixTheme theme = ovixSnowTheme();
    TeamLevelBadge icon(theme, QStringLiteral("金牌"), QStringLiteral("icon_only"), QStringLiteral("/i.png"));
    EXPECT_EQ(icon.sizeHint(), QSize(18, 18));
    EXPECT_EQ(icon.objectName(), QStringLiteral("teamLevelName"));
    // After the failure the name replaces the icon as the only piece, even though the mode is
    // still icon_only.
    icon.setIconFailed();
    ASSERT_EQ(icon.pieces().size(), 1);
    EXPECT_TRUE(icon.pieces().front().text);

    TeamLevelBadge both(theme, QStringLiteral("金牌"), QStringLiteral("name_icon"), QStringLiteral("/i.png"));
    ASSERT_EQ(both.pieces().size(), 2);
    // The name starts after the 18 wide icon and a gap of 4, at 22.
    EXPECT_EQ(both.pieces()[1].rect.left(), 18 + 4);

    TeamLevelBadge nothing(theme, QString(), QStringLiteral("icon_only"), std::nullopt);
    EXPECT_EQ(nothing.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(nothing.isHidden());
}

TEST(TeamLockBadgeWidget, OnlyBannedAndFrozenTakeSpace)
{
    const OvixTheme theme = ovixSnowTheme();
    EXPECT_EQ(teamLockChip(TeamLockState::Banned), (TeamLockChip{QStringLiteral("已封禁"), QColor::fromRgba(0xFFFA5151)}));
    EXPECT_EQ(teamLockChip(TeamLockState::Frozen), (TeamLockChip{QStringLiteral("已冻结"), QColor::fromRgba(0xFFFF9200)}));
    // A deleted team is treated like one without a lock: no chip and no room taken in a row.
    for (TeamLockState state : {TeamLockState::None, TeamLockState::Deleted}) {
        TeamLockBadge badge(theme, state, QStringLiteral("teamLock"));
        EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
        EXPECT_TRUE(badge.isHidden());
    }
    TeamLockBadge banned(theme, TeamLockState::Banned, QStringLiteral("teamLock"));
    EXPECT_EQ(banned.objectName(), QStringLiteral("teamLock"));
    EXPECT_EQ(banned.sizeHint().height(), 14); // 10 at line height 1.2 inside a one-pixel border

    TeamLockNotice frozen(theme, TeamLockState::Frozen, std::nullopt);
    // Qt starts a widget without a parent as hidden, so this holds only because the notice makes
    // itself visible.
    EXPECT_FALSE(frozen.isHidden());
    // Plain text keeps a label from reading markup in what it shows.
    EXPECT_EQ(frozen.textFormat(), Qt::PlainText);
    EXPECT_EQ(frozen.palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFF9200));
    TeamLockNotice none(theme, TeamLockState::None, std::nullopt);
    EXPECT_TRUE(none.isHidden());
}

TEST(AvatarSnapshots, PersonsTeamsAndBadges)
{
    for (const OvixTheme &theme : {ovixSnowTheme(), ovixDarkTheme()}) {
        // Built anew for each theme; the sheet owns the widgets below through its layouts and
        // deletes them at the end of the round.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        sheet.setPalette(theme.qtPalette());
        auto *rows = new QVBoxLayout(&sheet);
        auto *persons = new QHBoxLayout;
        QPixmap picture(64, 40);
        picture.fill(QColor(0x4a, 0x7a, 0xc0));
        // The sides 72, 48, 40, 24 and 14 cover the four letter styles between them: above 64,
        // from 40, from 16 and below 16.
        persons->addWidget(new OvixAvatar(theme, {72, QStringLiteral("张三")}));
        persons->addWidget(new OvixAvatar(theme, {48, QStringLiteral("alice"), std::nullopt, 24.0}));
        persons->addWidget(new OvixAvatar(theme, {40, QStringLiteral("bob")}));
        persons->addWidget(new OvixAvatar(theme, {24, QStringLiteral("carl")}));
        persons->addWidget(new OvixAvatar(theme, {14, QStringLiteral("dan")}));
        persons->addWidget(new OvixAvatar(theme, {40, QString(), std::nullopt, std::nullopt, std::nullopt, false, true}));
        auto *pictured = new OvixAvatar(theme, {40, QStringLiteral("eve"), QStringLiteral("/e.256.jpg")});
        // The picture is 64 by 40 on a square avatar, so the snapshot also shows how one of
        // another shape is fitted.
        pictured->setPicture(picture);
        persons->addWidget(pictured);
        persons->addStretch();
        // The row was made without a parent; adding it to the sheet's layout is what gives its
        // avatars to the sheet.
        rows->addLayout(persons);
        auto *teams = new QHBoxLayout;
        for (int count = 1; count <= 9; ++count) {
            QList<TeamAvatarFace> faces;
            // Names alternate between Latin and Han, w0, 李1, w2 and so on, so both kinds of mark
            // appear in one mosaic.
            for (int i = 0; i < count; ++i)
                faces.append(TeamAvatarFace{i % 2 ? QStringLiteral("李%1").arg(i) : QStringLiteral("w%1").arg(i), std::nullopt});
            // Odd counts are drawn at 44 and even ones at 56, and the badge appears from five
            // faces on, so one row shows both sizes with and without it.
            teams->addWidget(new OvixTeamAvatar(theme, count % 2 ? 44 : 56, faces, std::nullopt, count > 4));
        }
        teams->addStretch();
        rows->addLayout(teams);
        auto *badges = new QHBoxLayout;
        badges->addWidget(new TeamLevelBadge(theme, QStringLiteral("金牌群"), QStringLiteral("name"), std::nullopt));
        badges->addWidget(new TeamLockBadge(theme, TeamLockState::Banned, QStringLiteral("lockA")));
        badges->addWidget(new TeamLockBadge(theme, TeamLockState::Frozen, QStringLiteral("lockB")));
        badges->addWidget(new TeamLockNotice(theme, TeamLockState::Banned, std::nullopt));
        badges->addStretch();
        rows->addLayout(badges);
        // The sheet is never shown, so its size has to be set before the snapshot, which takes its
        // own from it.
        sheet.resize(720, 220);
        EXPECT_TRUE(test::showsContent(avatarSnapshot(sheet, theme.isDark() ? "kit_avatars_dark.png" : "kit_avatars_snow.png"),
                                       sheet.size()));
    }
}

} // namespace
} // namespace orvane
