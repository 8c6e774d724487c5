/*
 * Checks how the skin choice is parsed, kept per account and turned into a theme mode. The
 * controller works on a store, and the store on an in-memory storage that tests can fill
 * beforehand, inspect directly or make fail. The account has to be set before hydrating, since it
 * decides which key is read. Later account changes go through the controller's bindAccount, which
 * loads the other account's choice.
 */
#include "ui/prefs/skin_controller.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kSkinAccount = QStringLiteral("alice");

class SkinTest : public ::testing::Test
{
protected:
    // A controller as the boot makes it: store bound to the account and hydrated first.
    std::unique_ptr<SkinController> controllerFor(std::optional<QString> accid)
    {
        store = createSkinStore(storage);
        store->setAccount(accid);
        test::runTask(store->hydrate());
        return std::make_unique<SkinController>(store);
    }
    // Looks into the raw storage, past the store, and tells a missing key (nullopt) from a stored
    // value. It still works while reads are set to fail.
    std::optional<QString> stored(const std::optional<QString> &accid) const
    {
        const QString key = skinStorageKeyFor(accid);
        return storage->values().contains(key) ? std::optional<QString>(storage->values().value(key)) : std::nullopt;
    }

    // controllerFor uses whatever storage is here when it is called, so a test fills or replaces
    // it first.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<SkinStore> store;
};

TEST(SkinPreferenceText, AnyOtherNameReadsAsSnow)
{
    // Names match by exact case, so "Dark" is an unknown name and reads as snow. Empty or absent
    // text is different: it means that no choice was made and gives nullopt.
    const struct
    {
        std::optional<QString> text;
        std::optional<SkinPreference> preference;
    } cases[] = {
        {QStringLiteral("system"), SkinPreference::system}, {QStringLiteral("snow"), SkinPreference::snow},
        {QStringLiteral("dark"), SkinPreference::dark},     {QStringLiteral("Dark"), SkinPreference::snow},
        {QStringLiteral("midnight"), SkinPreference::snow}, {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseSkinPreference(c.text), c.preference) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_TRUE(skinStorageKeyFor(std::nullopt).endsWith(QStringLiteral(".skin.guest")));
    // An empty account id counts as signed out and shares the guest's key.
    EXPECT_EQ(skinStorageKeyFor(QString()), skinStorageKeyFor(std::nullopt));
}

TEST_F(SkinTest, NothingStoredIsLightAndFollowSystemOffReturnsToTheLastChoice)
{
    const struct
    {
        std::optional<QString> stored;
        SkinThemeMode before;
        QString afterFollowOff;
    } cases[] = {
        {std::nullopt, SkinThemeMode::light, QStringLiteral("snow")},
        {QStringLiteral("dark"), SkinThemeMode::dark, QStringLiteral("dark")},
        {QStringLiteral("snow"), SkinThemeMode::light, QStringLiteral("snow")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.afterFollowOff.toStdString());
        // Each case ends with a stored choice, so the next one needs an empty storage.
        storage = std::make_shared<MemorySecureStorage>();
        if (c.stored)
            test::runTask(storage->write(skinStorageKeyFor(kSkinAccount), *c.stored));
        auto skin = controllerFor(kSkinAccount);
        EXPECT_EQ(skin->themeMode(), c.before);
        EXPECT_FALSE(skin->followSystem());

        // This overwrites the stored choice with "system", so the way back depends on the
        // controller remembering the last explicit skin: dark, then system, then dark again. With
        // nothing stored it goes back to snow.
        skin->setFollowSystem(true);
        EXPECT_TRUE(skin->followSystem());
        EXPECT_EQ(skin->themeMode(), SkinThemeMode::followPlatform);
        EXPECT_EQ(stored(kSkinAccount), QStringLiteral("system"));

        skin->setFollowSystem(false);
        EXPECT_EQ(stored(kSkinAccount), c.afterFollowOff);
        EXPECT_EQ(skin->themeMode(), c.before);
    }
}

TEST_F(SkinTest, SelectNotifiesAndStoresOnlyChanges)
{
    auto skin = controllerFor(kSkinAccount);
    QSignalSpy changes(skin.get(), &SkinController::changed);
    skin->select(SkinPreference::dark);
    skin->select(SkinPreference::dark);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(skin->lastExplicit(), SkinPreference::dark);
    EXPECT_EQ(stored(kSkinAccount), QStringLiteral("dark"));
}

TEST_F(SkinTest, FormerGlobalChoiceMovesToTheFirstHydratedAccountOnly)
{
    // The key without an account holds the older, global choice. Hydrating moves it under the
    // bound account's key and removes it, so bob, bound later, finds nothing and gets light.
    test::runTask(storage->write(skinStorageKey(), QStringLiteral("dark")));
    auto skin = controllerFor(kSkinAccount);
    EXPECT_EQ(skin->themeMode(), SkinThemeMode::dark);
    EXPECT_EQ(stored(kSkinAccount), QStringLiteral("dark"));
    EXPECT_FALSE(storage->values().contains(skinStorageKey()));

    test::runTask(skin->bindAccount(QStringLiteral("bob")));
    EXPECT_EQ(skin->preference(), std::nullopt);
    EXPECT_EQ(skin->themeMode(), SkinThemeMode::light);
}

TEST_F(SkinTest, FormerGlobalChoiceNeverOverwritesTheAccountsOwn)
{
    test::runTask(storage->write(skinStorageKey(), QStringLiteral("dark")));
    test::runTask(storage->write(skinStorageKeyFor(kSkinAccount), QStringLiteral("system")));
    auto skin = controllerFor(kSkinAccount);
    EXPECT_EQ(skin->preference(), SkinPreference::system);
    // The global value is removed even though the account's own choice won, so no later account
    // can inherit it.
    EXPECT_FALSE(storage->values().contains(skinStorageKey()));
}

TEST_F(SkinTest, TheChoiceFollowsTheBoundAccount)
{
    auto skin = controllerFor(std::nullopt);
    QSignalSpy changes(skin.get(), &SkinController::changed);
    test::runTask(skin->bindAccount(kSkinAccount));
    skin->select(SkinPreference::dark);
    // The guest has nothing stored, so both the mode and the last explicit skin go back to their
    // defaults; alice's dark must not leak into them.
    test::runTask(skin->bindAccount(std::nullopt));
    EXPECT_EQ(skin->themeMode(), SkinThemeMode::light);
    EXPECT_EQ(skin->lastExplicit(), SkinPreference::snow);
    skin->select(SkinPreference::system);
    EXPECT_EQ(stored(std::nullopt), QStringLiteral("system"));
    test::runTask(skin->bindAccount(kSkinAccount));
    EXPECT_EQ(skin->themeMode(), SkinThemeMode::dark);
    EXPECT_EQ(stored(kSkinAccount), QStringLiteral("dark"));
    // In order: bind alice, select dark, bind the guest, select system, bind alice again.
    EXPECT_EQ(changes.count(), 5); // every bind notifies, and each change
}

TEST_F(SkinTest, StorageFailuresLeaveLightAndTheChoiceInMemory)
{
    // Written before the failures are switched on, so that there is a stored dark which the
    // failing read cannot deliver.
    test::runTask(storage->write(skinStorageKeyFor(kSkinAccount), QStringLiteral("dark")));
    storage->setFailReads(true);
    storage->setFailWrites(true);
    auto skin = controllerFor(kSkinAccount);
    EXPECT_EQ(skin->themeMode(), SkinThemeMode::light);
    skin->select(SkinPreference::system);
    EXPECT_TRUE(skin->followSystem());
    // Memory now says system while storage still holds the old value: the failed write neither
    // undid the choice nor changed what was stored.
    EXPECT_EQ(stored(kSkinAccount), QStringLiteral("dark"));
}

} // namespace
} // namespace orvane
