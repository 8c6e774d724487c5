/*
 * Covers how a letter selects a skin, how an avatar's look is computed from skin and spec, and how
 * the avatar widget replaces pictures that load asynchronously. The look is a plain value, so
 * colours, corners and rings are compared without drawing. For the widget, ShellPictureDesk
 * supplies the loader: each request waits on a slot kept per address until the test calls answer()
 * for it, which lets a test pick the order in which pictures arrive.
 */
#include "core/async/one_shot.h"
#include "desktop/shell/win_avatar.h"
#include "desktop/shell/win_skin_spec.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace orvane {
namespace {

TEST(WinSkinSpecTest, LetterPicksVariantTrimmedAndCaseBlind)
{
    // Just a lone a, b or c, after trimming and in either case, picks a variant; empty, longer or
    // unknown text falls back to a. 乙, although it opens variant B's label, is not taken as a
    // letter.
    const struct
    {
        QString letter;
        WinSkinId expected;
    } cases[] = {
        {QStringLiteral(" b "), WinSkinId::b}, {QStringLiteral("B"), WinSkinId::b},
        {QStringLiteral("\tc\n"), WinSkinId::c}, {QStringLiteral("C"), WinSkinId::c},
        {QStringLiteral("a"), WinSkinId::a},   {QString(), WinSkinId::a},
        {QStringLiteral("   "), WinSkinId::a}, {QStringLiteral("D"), WinSkinId::a},
        {QStringLiteral("BB"), WinSkinId::a},  {QStringLiteral("b c"), WinSkinId::a},
        {QStringLiteral("乙"), WinSkinId::a},
    };
    for (const auto &c : cases)
        EXPECT_EQ(winSkinIdName(WinSkinSpec::parse(c.letter).id), winSkinIdName(c.expected)) << c.letter.toStdString();
}

TEST(WinSkinSpecTest, CompiledInLetterGivesTheOneVariantBRecord)
{
    // Addresses are compared because parse() hands out references to shared records instead of
    // building copies.
    const WinSkinSpec &first = WinSkinSpec::parse();
    EXPECT_EQ(&first, &WinSkinSpec::parse());
    EXPECT_EQ(&first, &kWinSkinB);
    EXPECT_EQ(&WinSkinSpec::parse(u" b "), &kWinSkinB);
    EXPECT_EQ(first.label, u"乙 · 柔和");
    // The three variants carry their own ordinal.
    EXPECT_TRUE(kWinSkinA.label.startsWith(u"甲 · "));
    EXPECT_TRUE(kWinSkinC.label.startsWith(u"丙 · "));
    EXPECT_EQ(&WinSkinSpec::of(WinSkinId::c), &kWinSkinC);
}

TEST(WinAvatarLookTest, SeedPicksGreenByMagnitude)
{
    // Magnitude modulo 3 picks the green: 0 gives 2F6B49, 1 gives 1B4430, 2 gives 5FA878. The
    // largest seed is 2^63 - 1, which leaves 1.
    const struct
    {
        qint64 seed;
        QRgb expected;
    } cases[] = {
        {0, 0xFF2F6B49},
        {-4, 0xFF1B4430}, // 4 % 3 == 1, not (-4 % 3) == -1
        {4, 0xFF1B4430},
        {-5, 0xFF5FA878},
        {3, 0xFF2F6B49},
        {std::numeric_limits<qint64>::min(), 0xFF5FA878}, // 2^63 % 3 == 2; negating it would overflow
        {std::numeric_limits<qint64>::max(), 0xFF1B4430},
    };
    for (const auto &c : cases) {
        WinAvatarSpec spec;
        spec.seed = c.seed;
        EXPECT_EQ(winAvatarLook(kWinSkinB, spec).background, c.expected) << c.seed;
    }
}

TEST(WinAvatarLookTest, ShapeAndRingFollowTheSkin)
{
    const struct
    {
        const char *what;
        const WinSkinSpec &skin;
        bool team;
        bool highlight;
        double radius;
        double border;
        QRgb ring;
    } cases[] = {
        {"B person is a circle", kWinSkinB, false, false, 18, 0, 0},
        {"B team has its corners", kWinSkinB, true, false, 12, 0, 0},
        {"B highlighted person: mint ring", kWinSkinB, false, true, 18, 2, 0xFF7CE0B8},
        {"B highlighted team: mint ring too", kWinSkinB, true, true, 12, 2, 0xFF7CE0B8},
        {"C highlighted person: thin green ring", kWinSkinC, false, true, 18, 1.5, 0xFF5FA878},
        {"C highlighted team: no ring", kWinSkinC, true, true, 8, 0, 0},
        {"A person is a rounded square", kWinSkinA, false, true, 4, 0, 0},
        {"A team", kWinSkinA, true, false, 8, 0, 0},
    };
    for (const auto &c : cases) {
        WinAvatarSpec spec;
        // At this size a circle has radius 36 / 2 = 18, and the smaller radii are rounded corners.
        // A highlight rings persons and teams in B but only persons in C; the highlighted person
        // in A gets no ring.
        spec.size = 36;
        spec.team = c.team;
        spec.highlight = c.highlight;
        const WinAvatarLook look = winAvatarLook(c.skin, spec);
        EXPECT_DOUBLE_EQ(look.radius, c.radius) << c.what;
        EXPECT_DOUBLE_EQ(look.borderWidth, c.border) << c.what;
        EXPECT_EQ(look.borderColour, c.ring) << c.what;
    }
}

TEST(WinAvatarLookTest, LetterAndPictureAddress)
{
    WinAvatarSpec spec;
    spec.size = 50;
    spec.imageUrl = QStringLiteral("   ");
    WinAvatarLook look = winAvatarLook(kWinSkinB, spec);
    // A missing name falls back to this letter, and an address of blanks counts as none.
    EXPECT_EQ(look.letter, QStringLiteral("欧"));
    EXPECT_FALSE(look.pictureUrl.has_value());
    EXPECT_DOUBLE_EQ(look.letterSize, 20);

    spec.name = QStringLiteral("mia");
    spec.imageUrl = QStringLiteral(" https://example.invalid/a.png ");
    look = winAvatarLook(kWinSkinB, spec);
    EXPECT_EQ(look.letter, QStringLiteral("M"));
    EXPECT_EQ(look.pictureUrl, QStringLiteral("https://example.invalid/a.png"));
}

// Pictures answered by the test, one address at a time.
class ShellPictureDesk
{
public:
    // One per address. A picture still empty when shot settles means the load failed.
    struct Pending
    {
        OneShot shot;
        std::optional<QPixmap> picture;
    };

    WinPictureLoader loader()
    {
        // The map is shared with the returned loader, so it stays valid even if the desk is
        // destroyed first.
        auto pending = pending_;
        return [pending](QString url) -> QCoro::Task<std::optional<QPixmap>> {
            // An unknown address inserts a null slot, filled right after; answer() does the same,
            // so whichever comes first creates the slot. After the wait the coroutine touches just
            // its own slot pointer, not the captured map.
            std::shared_ptr<Pending> slot = (*pending)[url];
            if (!slot)
                slot = (*pending)[url] = std::make_shared<Pending>();
            co_await slot->shot.wait();
            co_return slot->picture;
        };
    }

    void answer(const QString &url, std::optional<QColor> colour)
    {
        std::shared_ptr<Pending> &slot = (*pending_)[url];
        if (!slot)
            slot = std::make_shared<Pending>();
        if (colour) {
            QPixmap picture(8, 8);
            picture.fill(*colour);
            slot->picture = picture;
        }
        // Settling comes last, so that a waiting load finds the picture already set when it
        // resumes.
        slot->shot.settle();
    }

private:
    std::shared_ptr<QMap<QString, std::shared_ptr<Pending>>> pending_ =
        std::make_shared<QMap<QString, std::shared_ptr<Pending>>>();
};

QRgb shellAvatarCentre(WinAvatar &avatar)
{
    const QImage image = avatar.grab().toImage();
    // Halfway across but only a quarter of the way down. The position comes from the image's own
    // size, so it holds at any device pixel ratio.
    return image.pixel(image.width() / 2, image.height() / 4);
}

WinAvatarSpec shellPicturedSpec(const QString &url)
{
    WinAvatarSpec spec;
    spec.name = QStringLiteral("林");
    spec.size = 40;
    spec.imageUrl = url;
    return spec;
}

TEST(WinAvatarTest, KeepsThePreviousPictureUntilTheNextArrivesAndShowsTheLetterOnFailure)
{
    ShellPictureDesk desk;
    WinAvatar avatar(kWinSkinB, shellPicturedSpec(QStringLiteral("u1")), desk.loader());
    EXPECT_FALSE(avatar.showsPicture());

    desk.answer(QStringLiteral("u1"), QColor(Qt::red));
    ASSERT_TRUE(test::spinUntil([&] { return avatar.showsPicture(); }));

    avatar.setSpec(shellPicturedSpec(QStringLiteral("u2")));
    // The second address is requested but not answered, so the red of u1 must still be on show.
    EXPECT_TRUE(avatar.showsPicture());
    EXPECT_EQ(shellAvatarCentre(avatar), qRgb(255, 0, 0));

    desk.answer(QStringLiteral("u2"), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !avatar.showsPicture(); }));
}

TEST(WinAvatarTest, LateAnswerForAnOldAddressIsDropped)
{
    ShellPictureDesk desk;
    WinAvatar avatar(kWinSkinB, shellPicturedSpec(QStringLiteral("old")), desk.loader());
    avatar.setSpec(shellPicturedSpec(QStringLiteral("new")));
    desk.answer(QStringLiteral("new"), QColor(Qt::blue));
    ASSERT_TRUE(test::spinUntil([&] { return avatar.showsPicture(); }));
    desk.answer(QStringLiteral("old"), QColor(Qt::red));
    // No change is expected, so there is no condition to wait for; a few event loop turns give a
    // late red picture the chance to appear.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(shellAvatarCentre(avatar), qRgb(0, 0, 255));
}

} // namespace
} // namespace orvane
