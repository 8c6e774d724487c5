// Leaves a signed-in user's state where the development program looks for it, written through
// the program's own stores: the session (session store), the account's data source, and the IM
// client's encrypted local database with the account's conversations and messages. It runs in
// the session the program will run in (same HOME, XDG folders, session bus and keyring), and is
// linked with the development brand, so the storage folder, the keychain entry and the key names
// are the program's.
//
//   orvane_startup_seed SEED.json
//       SEED.json: {"accid", "token", "conversations": [...], "messages": [...]} in wire form.
#include "app/session/session_store.h"
#include "core/base/json_in.h"
#include "im/session/nim_db_key.h"
#include "im/stores/data_source_store.h"
#include "imsdk/nim_init_options.h"
#include "imsdk_client/client_local_store.h"
#include "imsdk_wire/wire_codec.h"
#include "core/base/time_source.h"
#include "platform/secure_storage_factory.h"
#include "platform/vault_secure_storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

void seedPrint(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QCoro::Task<int> seedSession(QString seedPath)
{
    QFile file(seedPath);
    if (!file.open(QIODevice::ReadOnly)) {
        seedPrint(QStringLiteral("seed: cannot read %1").arg(seedPath));
        co_return 1;
    }
    const std::optional<orvane::Json> seed = orvane::parseJsonIn(file.readAll());
    if (!seed || !seed->is_object() || !seed->contains("accid") || !seed->contains("token")) {
        seedPrint(QStringLiteral("seed: no session in the seed"));
        co_return 1;
    }
    orvane::SessionInfo session;
    orvane::fromWire(seed->at("accid"), session.accid);
    orvane::fromWire(seed->at("token"), session.token);

    const std::shared_ptr<orvane::SecureStorage> storage = orvane::defaultSecureStorage();
    const std::shared_ptr<orvane::AccountSessionStore> sessions = orvane::createSessionStore(storage);
    co_await sessions->save(session);
    // Without the keychain's key the values stay in this process: the program would find nothing.
    if (const auto *vault = dynamic_cast<const orvane::VaultSecureStorage *>(storage.get());
        !vault || !vault->keepsValuesOnDisk()) {
        seedPrint(QStringLiteral("seed: the secure storage keeps nothing on disk (no unlocked keyring?)"));
        co_return 1;
    }
    const std::shared_ptr<orvane::DataSourceStore> sources = orvane::createDataSourceStore(storage);
    co_await sources->save(session.accid, orvane::OvixDataSource::Auto);
    // Read back through the store: a session that does not come back would make every run a
    // sign-in page instead of the list.
    const std::optional<orvane::SessionInfo> saved = co_await sessions->load();
    if (!saved || saved->accid != session.accid) {
        seedPrint(QStringLiteral("seed: the saved session does not read back (keychain?)"));
        co_return 1;
    }

    orvane::ClientLocalDbState state;
    if (!orvane::wireMember(*seed, "conversations", state.conversations)
        || !orvane::wireMember(*seed, "messages", state.messages)) {
        seedPrint(QStringLiteral("seed: the history does not read"));
        co_return 1;
    }
    // The IM client's own database, under the key and in the folder the IM session uses.
    const QString key = co_await orvane::nimDatabaseKeys().key();
    orvane::NimInitOptions options;
    options.sdkRootDir = orvane::nimDbRoot(true);
    options.database = orvane::NimDatabaseOptions{};
    options.database->encryptionKey = key;
    orvane::ClientLocalStore local(orvane::systemTimers());
    local.configure(options);
    if (!local.onDisk()) {
        seedPrint(QStringLiteral("seed: the local database cannot be written"));
        co_return 1;
    }
    orvane::ClientLocalDb &db = local.dbOf(session.accid);
    state.synced = true;
    db.importState(state);
    db.setSynced(true); // reported as a change, so that the store writes it
    local.flush();
    seedPrint(QStringLiteral("seed: session saved; conversations=%1 messages=%2")
                  .arg(state.conversations.size())
                  .arg(state.messages.size()));
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program's name: its application-data folder is the one the program reads.
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    if (argc != 2) {
        seedPrint(QStringLiteral("usage: orvane_startup_seed SEED.json"));
        return 2;
    }
    int status = 1;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            status = co_await seedSession(QString::fromLocal8Bit(argv[1]));
        } catch (const std::exception &failure) {
            seedPrint(QStringLiteral("seed: %1").arg(QString::fromUtf8(failure.what())));
        }
        done = true;
    };
    run();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done ? status : 1;
}
