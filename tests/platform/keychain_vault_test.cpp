#include "platform/data_key_vault.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "run_task.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Runs only where a Secret Service answers, e.g. under
//   dbus-run-session -- sh -c 'echo pw | gnome-keyring-daemon --unlock --components=secrets; <tests>'
TEST(KeychainDataKeyVault, MakesTheKeyOnceAndKeepsIt)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    const QString service = QStringLiteral("orvane-test-%1.secure-storage").arg(QRandomGenerator::global()->generate());
    auto vault = std::make_shared<KeychainDataKeyVault>(service, kDataKeyEntry);

    std::optional<DataKey> first;
    try {
        first = test::runTask(vault->obtainKey());
    } catch (const SecureStorageFailure &failure) {
        GTEST_SKIP() << "no keychain answers: " << failure.textForm().toStdString();
    }
    const DataKey second = test::runTask(KeychainDataKeyVault(service, kDataKeyEntry).obtainKey());
    EXPECT_EQ(first->toText(), second.toText());

    // The whole path: a value written through the keychain-held key is read by a new storage.
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/secure-storage");
    test::runTask(createSecureStorage(folder, vault)->write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    auto again = createSecureStorage(folder, std::make_shared<KeychainDataKeyVault>(service, kDataKeyEntry));
    EXPECT_EQ(test::runTask(again->read(QStringLiteral("k"))), QStringLiteral("v"));

    test::runTask(vault->forgetKey());
    const DataKey fresh = test::runTask(vault->obtainKey());
    EXPECT_NE(fresh.toText(), first->toText());
    test::runTask(vault->forgetKey());
}

} // namespace
} // namespace orvane
