/*
 * Checks the stores behind font weight, language and dialog motion, which share one pattern: a
 * setter changes memory at once and then writes, a load reads the stored text, and unknown text
 * falls back to a default. Storage failures don't reach the caller. The stores differ after a
 * failed read: font weight and language return to their defaults, while dialog motion counts as
 * loaded and does not read again. The last tests cover how a widget finds the dialog motion store
 * that applies to it.
 */
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/language_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FontWeightText, OnlyExactNormalIsNormal)
{
    // Bold is the default, and the match is by exact case, so "NORMAL", empty and absent text all
    // give bold.
    const struct
    {
        std::optional<QString> text;
        OvixFontWeight weight;
    } cases[] = {
        {QStringLiteral("normal"), OvixFontWeight::normal}, {QStringLiteral("NORMAL"), OvixFontWeight::bold},
        {QStringLiteral("bold"), OvixFontWeight::bold},     {QString(), OvixFontWeight::bold},
        {std::nullopt, OvixFontWeight::bold},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeFontWeight(c.text), c.weight) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(FontWeight, ControllerStoresAndNotifiesOnlyChanges)
{
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{fontWeightStorageKey(), QStringLiteral("normal")}});
    auto store = createFontWeightStore(storage);
    EXPECT_EQ(store->weight(), OvixFontWeight::bold); // until hydrated
    test::runTask(store->hydrate());
    FontWeightController weight(store);
    QSignalSpy changes(&weight, &FontWeightController::changed);
    EXPECT_FALSE(weight.bold());
    // The hydrated weight is already normal, so this is no change and must stay silent.
    weight.setBold(false);
    EXPECT_EQ(changes.count(), 0);
    weight.setBold(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(storage->values().value(fontWeightStorageKey()), QStringLiteral("bold"));

    storage->setFailReads(true);
    storage->setFailWrites(true);
    weight.setBold(false); // the failed write is dropped; the choice stays in memory
    EXPECT_FALSE(weight.bold());
    // Hydrating again with failing reads doesn't keep the normal held in memory; it falls back to
    // bold.
    test::runTask(store->hydrate());
    EXPECT_EQ(store->weight(), OvixFontWeight::bold);
}

TEST(LanguagePreferenceText, UnknownCodesFollowTheSystem)
{
    // Codes match by exact case, so "EN" is as unknown as "fr", and both follow the system.
    const struct
    {
        std::optional<QString> text;
        LanguagePreference preference;
    } cases[] = {
        {QStringLiteral("zh"), LanguagePreference::zh}, {QStringLiteral("en"), LanguagePreference::en},
        {QStringLiteral("fr"), LanguagePreference::system}, {QStringLiteral("EN"), LanguagePreference::system},
        {std::nullopt, LanguagePreference::system},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLanguagePreference(c.text), c.preference) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(LanguageCollation, ChineseTagsOfAnyRegionCollateAsChinese)
{
    // Only the primary language counts, after trimming and ignoring case, with either a hyphen or
    // an underscore as separator: " ZH_cn " gives zh. Anything else, the empty tag included,
    // collates as en.
    const struct
    {
        const char *tag;
        const char *collation;
    } cases[] = {
        {"zh-TW", "zh"}, {"zh_Hant_TW", "zh"}, {" ZH_cn ", "zh"}, {"zh", "zh"},
        {"ja-JP", "en"}, {"en-US", "en"},      {"", "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collationFromLanguageTag(QString::fromUtf8(c.tag)), QString::fromUtf8(c.collation)) << c.tag;
    EXPECT_EQ(collationOf(LanguagePreference::zh), QStringLiteral("zh"));
    EXPECT_EQ(collationOf(LanguagePreference::en), QStringLiteral("en"));
    // The system's language differs between machines, so this compares two routes to the answer
    // instead of naming a fixed one.
    EXPECT_EQ(collationOf(LanguagePreference::system), collationFromLanguageTag(systemLanguageTag()));
}

TEST(LanguageStore, SavesUnderItsUnprefixedKeyAndSwallowsFailures)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createLanguageStore(storage);
    test::runTask(store->lastWrite()); // nothing pending
    store->save(LanguagePreference::en);
    EXPECT_EQ(store->preference(), LanguagePreference::en);
    // save changes the preference at once, but the write is a task of its own; it has to finish
    // before storage is inspected.
    test::runTask(store->lastWrite());
    EXPECT_EQ(storage->values().value(QStringLiteral("language_pref")), QStringLiteral("en"));

    // A second store on the same storage has no memory of the save, so it can know "en" only by
    // reading it.
    auto other = createLanguageStore(storage);
    test::runTask(other->hydrate());
    EXPECT_EQ(other->preference(), LanguagePreference::en);

    storage->setFailWrites(true);
    store->save(LanguagePreference::zh);
    EXPECT_NO_THROW(test::runTask(store->lastWrite()));
    EXPECT_EQ(store->preference(), LanguagePreference::zh);
    storage->setFailReads(true);
    // The failed read replaces the "en" this store had loaded with the default; the old value is
    // not kept.
    test::runTask(other->hydrate());
    EXPECT_EQ(other->preference(), LanguagePreference::system);
}

// Counts reads, so that a second load can be seen not to read.
class CountingStorage final : public SecureStorage
{
public:
    explicit CountingStorage(QMap<QString, QString> values) : inner(std::move(values)) {}
    // Counts the call before passing it on, so a read that fails is counted too.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        return inner.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override { return inner.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return inner.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return inner.readAll(); }

    // Open to the tests, which use it to inspect the stored values and to make writes fail.
    MemorySecureStorage inner;
    int reads = 0;
};

TEST(DialogMotionStore, StoredSwitchIsReadOnce)
{
    // Only "0" turns motion off; "off" is unknown text and leaves it on, as does a missing value.
    const struct
    {
        std::optional<QString> stored;
        bool enabled;
    } cases[] = {
        {QStringLiteral("0"), false}, {QStringLiteral("1"), true}, {QStringLiteral("off"), true}, {std::nullopt, true},
    };
    for (const auto &c : cases) {
        QMap<QString, QString> values;
        if (c.stored)
            values.insert(dialogMotionStorageKey(), *c.stored);
        auto storage = std::make_shared<CountingStorage>(values);
        DialogMotionStore motion(storage);
        QSignalSpy changes(&motion, &DialogMotionStore::changed);
        test::runTask(motion.load());
        // The second load must neither read nor notify. The first notifies even when the loaded
        // value equals the default, which is why one change is expected in every case.
        test::runTask(motion.load());
        EXPECT_EQ(motion.enabled(), c.enabled);
        EXPECT_TRUE(motion.loaded());
        EXPECT_EQ(storage->reads, 1);
        EXPECT_EQ(changes.count(), 1);
    }
}

TEST(DialogMotionStore, LoadAfterTheUserTurnedItOffKeepsItOff)
{
    auto storage = std::make_shared<CountingStorage>(QMap<QString, QString>{{dialogMotionStorageKey(), QStringLiteral("1")}});
    DialogMotionStore motion(storage);
    // Setting the switch before any load makes the later load skip its read. Otherwise a stored
    // value could override what the user just chose.
    test::runTask(motion.setEnabled(false));
    EXPECT_EQ(storage->inner.values().value(dialogMotionStorageKey()), QStringLiteral("0"));
    test::runTask(motion.load());
    EXPECT_FALSE(motion.enabled());
    EXPECT_EQ(storage->reads, 0);
    EXPECT_FALSE(dialogMotionPlays(motion, false));

    storage->inner.setFailWrites(true);
    EXPECT_NO_THROW(test::runTask(motion.setEnabled(true)));
    EXPECT_TRUE(dialogMotionPlays(motion, false));
    // The second argument can only suppress motion: with true nothing plays although the switch is
    // on, and with false the switch decides.
    EXPECT_FALSE(dialogMotionPlays(motion, true));
}

TEST(DialogMotionStore, FailedReadStillCountsAsLoaded)
{
    // The stored "0" can't be read, so the switch stays at its default, on. Loading still
    // completes and notifies once, so anyone waiting for it is not left hanging.
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{dialogMotionStorageKey(), QStringLiteral("0")}});
    storage->setFailReads(true);
    DialogMotionStore motion(storage);
    QSignalSpy changes(&motion, &DialogMotionStore::changed);
    test::runTask(motion.load());
    EXPECT_TRUE(motion.enabled());
    EXPECT_TRUE(motion.loaded());
    EXPECT_EQ(changes.count(), 1);
}

// Dialogs and pages follow the switch of the engine whose window holds them: a window tied to
// one store answers it for everything inside, an untied one (or a store gone) the process's.
TEST(DialogMotionStore, AWindowAnswersTheStoreItIsTiedToUntilThatStoreIsGone)
{
    auto store = std::make_unique<DialogMotionStore>(std::make_shared<MemorySecureStorage>());
    DialogMotionStore other(std::make_shared<MemorySecureStorage>());
    QWidget window;
    // Two levels below the window, so the tie has to be found through the window and not just on
    // the direct parent.
    auto *inner = new QWidget(new QWidget(&window));
    QWidget untied;
    bindDialogMotion(&window, store.get());
    EXPECT_EQ(&dialogMotionOf(inner), store.get());
    EXPECT_EQ(&dialogMotionOf(&window), store.get());
    EXPECT_EQ(&dialogMotionOf(&untied), &DialogMotionStore::instance());
    EXPECT_EQ(&dialogMotionOf(nullptr), &DialogMotionStore::instance());

    test::runTask(store->setEnabled(false));
    EXPECT_FALSE(dialogMotionPlays(inner));
    bindDialogMotion(&untied, &other);
    EXPECT_EQ(&dialogMotionOf(&untied), &other);

    // The window outlives its store here, so the tie must notice the store's destruction and fall
    // back to the process-wide one instead of returning a dangling reference.
    store.reset();
    EXPECT_EQ(&dialogMotionOf(inner), &DialogMotionStore::instance());
}

} // namespace
} // namespace orvane
