/*
 * Drives the display, appearance and language pages the way a user does, by tapping rows found by
 * object name, and then checks both the widgets and the controllers or stores behind them.
 * Everything is stored in memory, so a test starts from nothing stored unless it writes a value
 * first. Skin and weight changes reach open pages through the fixture's theme binding, whereas a
 * language choice goes through its store to the storage. The label and row rules are also tested
 * without a window.
 */
#include "settings_fixture.h"

#include "phone/settings/display_pages.h"
#include "phone/settings/language_page.h"
#include "ui/kit/dsk_switch.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/language_catalog.h"
#include "ui/prefs/skin_controller.h"

namespace orvane::test {
namespace {

// Stands in for the application root: the controllers do not know the window, so without the two
// connections made in the constructor a new skin or weight would change the stored choice but
// leave open pages in their old colours.
class DisplayPagesTest : public SettingsWindowTest
{
protected:
    DisplayPagesTest()
    {
        // As the application root does: every change of either choice re-themes the window.
        auto retheme = [this] { themeBinding->setTheme(ovixThemeFor(skin, weight)); };
        // The window is the context object, so the connection ends with it. The lambda reads both
        // controllers afresh, which is why one lambda serves either signal.
        QObject::connect(&skin, &SkinController::changed, &window, retheme);
        QObject::connect(&weight, &FontWeightController::changed, &window, retheme);
    }

    // A missing label gives an empty string, so a comparison fails with a readable message instead
    // of a null access.
    QString modeLabel() const
    {
        auto *label = find<QLabel>(QStringLiteral("displayModeValue"));
        return label ? label->text() : QString();
    }

    // Declared before the controllers because their initialisers use it; members are built in the
    // order of declaration.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    SkinController skin{createSkinStore(storage)};
    FontWeightController weight{createFontWeightStore(storage)};
};

TEST(SkinOptionRules, ManualRowsWorkOnlyWhileTheSkinDoesNotFollowTheSystem)
{
    SkinController skin(createSkinStore(std::make_shared<MemorySecureStorage>()));
    // No preference at all has a label of its own, distinct from following the system.
    EXPECT_EQ(skinModeLabel(std::nullopt), QStringLiteral("普通模式"));
    EXPECT_EQ(skinModeLabel(SkinPreference::system), QStringLiteral("跟随系统"));
    EXPECT_EQ(skinModeLabel(SkinPreference::dark), QStringLiteral("深色模式"));
    skin.select(SkinPreference::dark);
    // The first flag of a look says that the row works, the second that it is checked. A default
    // look has both off, which is what both rows must have while the system is followed.
    EXPECT_EQ(skinOptionLook(skin, SkinPreference::dark), (SkinOptionLook{true, true}));
    EXPECT_EQ(skinOptionLook(skin, SkinPreference::snow), (SkinOptionLook{true, false}));
    skin.setFollowSystem(true);
    EXPECT_EQ(skinOptionLook(skin, SkinPreference::dark), SkinOptionLook{});
    EXPECT_EQ(skinOptionLook(skin, SkinPreference::snow), SkinOptionLook{});
}

// Following the system dims both manual rows and drops the check; leaving it brings the last
// explicit choice back. The display page's label follows, and the open pages re-colour at once.
TEST_F(DisplayPagesTest, FollowingTheSystemDimsTheManualRowsAndTheWindowRethemesAtOnce)
{
    open(new DisplayPage(&skin, &weight, theme));
    EXPECT_EQ(modeLabel(), QStringLiteral("普通模式"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-display-page.png")));
    // The appearance page opens on top of the display page, which stays on the stack; the pop at
    // the end of the test comes back to it.
    tap(QStringLiteral("displayMode"));
    ASSERT_NE(shown(QStringLiteral("appearance-page")), nullptr);

    tap(QStringLiteral("skinOption-dark"));
    EXPECT_EQ(skin.preference(), SkinPreference::dark);
    ASSERT_NE(shown(QStringLiteral("skinOption-check")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("appearance-page"))->palette().color(QPalette::Window),
              ovixThemeFor(SkinThemeMode::dark, false, false).pageBg)
        << "the open page took the dark theme at once";
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-appearance-dark.png")));

    shown(QStringLiteral("skinFollowSystemSwitch"))->findChild<QWidget *>();
    static_cast<QAbstractButton *>(shown(QStringLiteral("skinFollowSystemSwitch")))->click();
    settle();
    EXPECT_TRUE(skin.followSystem());
    EXPECT_FALSE(shown(QStringLiteral("skinOption-snow"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("skinOption-dark"))->isEnabled());
    EXPECT_EQ(shown(QStringLiteral("skinOption-check")), nullptr);
    tap(QStringLiteral("skinOption-snow"));
    EXPECT_TRUE(skin.followSystem()) << "a dimmed row ignores taps";
    // The expected colour is worked out from what the platform prefers at this moment, so the test
    // holds on a light and on a dark desktop.
    EXPECT_EQ(shown(QStringLiteral("appearance-page"))->palette().color(QPalette::Window),
              ovixThemeFor(SkinThemeMode::followPlatform, platformPrefersDark(), false).pageBg);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-appearance-follow.png")));

    // Dark returns because it was the last choice that took effect; the tap on the snow row came
    // while that row was disabled and left no trace.
    static_cast<QAbstractButton *>(shown(QStringLiteral("skinFollowSystemSwitch")))->click();
    settle();
    EXPECT_EQ(skin.preference(), SkinPreference::dark);
    ASSERT_NE(shown(QStringLiteral("skinOption-check")), nullptr);

    stack->pop();
    settle();
    EXPECT_EQ(modeLabel(), QStringLiteral("深色模式"));
}

TEST_F(DisplayPagesTest, TheBoldSwitchFollowsTheWeightControllerOrStaysOnWithoutOne)
{
    DisplayPage *page = open(new DisplayPage(&skin, &weight, theme));
    auto *bold = static_cast<DskSwitch *>(shown(QStringLiteral("displayFontBold")));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->value(), weight.bold());
    // The value is read first and compared with its opposite later, so the test does not depend on
    // which weight is the default.
    const bool before = weight.bold();
    bold->click();
    settle();
    EXPECT_EQ(weight.bold(), !before);
    ASSERT_NE(shown(QStringLiteral("displayDialogMotion")), nullptr);
    // The first page has to leave before the second opens, or the lookup by name could find the
    // old switch.
    stack->remove(PageRoute::of(page));
    settle();

    // Without a controller there is nothing to switch, so the page shows bold as on and disables
    // the switch.
    open(new DisplayPage(&skin, nullptr, theme));
    bold = static_cast<DskSwitch *>(shown(QStringLiteral("displayFontBold")));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->value());
    EXPECT_FALSE(bold->isEnabled());
}

class LanguagePageTest : public SettingsWindowTest
{
protected:
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<LanguageStore> store = createLanguageStore(storage);

    // The check mark is a direct child of its row, so the parent names the chosen language. Null
    // means that no mark is shown, for example before the stored choice has been read.
    QWidget *checkedRow() const
    {
        QWidget *check = shown(QStringLiteral("language-check"));
        return check ? check->parentWidget() : nullptr;
    }
};

// Nothing stored: following the system is chosen; coming-soon rows ignore taps; a choice is
// shown at once and stored by its name.
TEST_F(LanguagePageTest, NothingStoredSelectsFollowTheSystemAndComingSoonRowsIgnoreTaps)
{
    open(new LanguagePage(theme, *store));
    ASSERT_TRUE(spinUntil([&] { return checkedRow() != nullptr; }));
    EXPECT_EQ(checkedRow()->objectName(), QStringLiteral("language-system"));
    EXPECT_TRUE(texts(shown(QStringLiteral("language-en"))).contains(QStringLiteral("English")));
    EXPECT_TRUE(texts(shown(QStringLiteral("language-en"))).contains(QStringLiteral("英语")));
    // The whole list is compared: this row has a single text, while the English row carries its
    // own name and the Chinese one.
    EXPECT_EQ(texts(shown(QStringLiteral("language-zh"))), QStringList{QStringLiteral("简体中文")});

    const QList<LanguageInfo> soon = LanguageCatalog::comingSoon();
    ASSERT_FALSE(soon.isEmpty());
    const QString firstSoon = QStringLiteral("language-more-") + soon.first().tag;
    ASSERT_NE(shown(firstSoon), nullptr);
    EXPECT_EQ(shown(firstSoon)->accessibleName(), soon.first().chineseName + QStringLiteral("，即将支持"));
    tap(firstSoon);
    EXPECT_EQ(store->preference(), LanguagePreference::system);
    EXPECT_EQ(checkedRow()->objectName(), QStringLiteral("language-system"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-language-page.png")));

    tap(QStringLiteral("language-en"));
    EXPECT_EQ(store->preference(), LanguagePreference::en);
    // The row is looked up again on each turn and tested for null, because the mark moves from one
    // row to another.
    ASSERT_TRUE(spinUntil([&] { return checkedRow() && checkedRow()->objectName() == QLatin1String("language-en"); }));
    // The preference changes in memory at once but the write is a task of its own, so the storage
    // is looked at after that task has ended.
    runTask(store->lastWrite());
    EXPECT_EQ(storage->values().value(QStringLiteral("language_pref")), QStringLiteral("en"));
}

TEST_F(LanguagePageTest, AStoredChoiceIsSelectedOnceRead)
{
    // The value is written before the page opens, and the page then has to find it by reading the
    // store; nothing is tapped in this test.
    runTask(storage->write(QStringLiteral("language_pref"), QStringLiteral("zh")));
    open(new LanguagePage(theme, *store));
    ASSERT_TRUE(spinUntil([&] { return checkedRow() && checkedRow()->objectName() == QLatin1String("language-zh"); }));
}

} // namespace
} // namespace orvane::test
