#pragma once

#include "e2e_fixture.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "im/read/data_source.h"
#include "platform/memory_secure_storage.h"

class QAbstractItemModel;
class QListView;
class QWidget;

namespace orvane {
class AppVisibility;
class BootTraceRing;
class ChatPage;
class DskPortHold;
class MemorySecureStorage;
class NimDatabaseKey;
class NimSession;
class OvixApp;
class SensitiveRuntime;
class SoundServicePort;
} // namespace orvane

namespace orvane::test {

// One running copy of the program's main window, put together the way the engine builds it,
// but over memory storage, the test's clock and the development server started by the test.
struct TwoUsersEngine
{
    TwoUsersEngine();
    ~TwoUsersEngine();

    QString name; // what the screenshots are called after
    QTemporaryDir folder;
    std::shared_ptr<MemorySecureStorage> storage;
    std::unique_ptr<BootTraceRing> ring;
    std::unique_ptr<NimDatabaseKey> databaseKey;
    std::unique_ptr<SensitiveRuntime> sensitive;
    std::shared_ptr<NimSession> nim;
    // The window's own desktop ports: two main windows in one process must not share the
    // process default, or a file dropped on one would land in the other's chat as well.
    std::unique_ptr<DskPortHold> ports;
    // The window's foreground, as the program keeps one over its one main window.
    std::unique_ptr<AppVisibility> visibility;
    std::unique_ptr<OvixApp> root;
};

// One row of an open chat: its key and what a screen reader says for it.
struct SpokenChatRow
{
    QString key;
    QString spoken;
};

// Two (or more) main windows on one development server: each signs in through its own
// sign-in window and is driven by clicks and keys, as a user would.
class TwoUsersEndToEndTest : public EndToEndTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An account made through the e-mail registration flow, with a nickname of its own.
    SessionInfo registerNamed(const QString &email, const QString &nickname);
    // A message sent through the product API, as another device of the account would.
    void sendThroughApi(const SessionInfo &from, const QString &peerAccid, const QString &text);

    // Alice and Bob, registered with their nicknames and friends; `greeting` (when given) is a
    // message Bob wrote to Alice from another device, so each list holds the other's row.
    struct Pair
    {
        SessionInfo alice;
        SessionInfo bob;
    };
    Pair registerAliceAndBob(const QString &greeting = QString());
    // Both main windows started and signed in through their sign-in windows.
    void startAliceAndBob();
    // Each opens the other's conversation from the list and waits for it to show `newest`.
    void openEachOther(const QString &newest);

    // The account signed in on another desktop, as the program does it there: a password
    // sign-in on the product server, then the IM sign-in that signs the older desktop clients
    // of the account out. Answers that computer's IM side.
    std::unique_ptr<ImClient> signInOnAnotherComputer(const QString &email);

    // A window over new memory storage, or over `storage` kept from an earlier window of the
    // same person (the program started again on that computer).
    std::unique_ptr<TwoUsersEngine> startMainWindow(const QString &name,
                                                    std::shared_ptr<MemorySecureStorage> storage = nullptr);
    // Ends the window as quitting the program does, keeping its storage: the saved session,
    // the IM link and whatever else was stored stay for the next start.
    std::shared_ptr<MemorySecureStorage> quitMainWindow(std::unique_ptr<TwoUsersEngine> engine);
    // Types the credentials into the window's sign-in page, takes the cloud source and waits
    // for the signed-in home with its conversation list.
    void signInThroughWindow(TwoUsersEngine &engine, const QString &email, const QString &password);

    // Spins the event loop, letting the test clock follow, until the condition holds.
    bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound = std::chrono::seconds(30));

    // What the window's conversation list shows, top row first: "title|unread".
    static QStringList listRows(const TwoUsersEngine &engine);
    // The row of the list whose title is this; -1 when absent.
    static int listRowOf(const TwoUsersEngine &engine, const QString &title);
    static void clickListRow(TwoUsersEngine &engine, const QString &title);
    // The bodies the open chat's message list shows, oldest first.
    static QStringList chatBodies(const TwoUsersEngine &engine);
    static ChatPage *openChat(const TwoUsersEngine &engine);
    static void typeAndSend(TwoUsersEngine &engine, const QString &text);

    // What the open chat's rows say to a screen reader, oldest first, each with its row key.
    static QList<SpokenChatRow> chatRows(const TwoUsersEngine &engine);
    // The key of the newest row of the open chat that a screen reader reads as `spoken`;
    // empty when none.
    static QString keyOfRowSaying(const TwoUsersEngine &engine, const QString &spoken);
    // The text the open chat paints under a key ("chatRead-" and the message's id …).
    static QString paintedText(const TwoUsersEngine &engine, const QString &key);
    // Whether the open chat lays out a part (a control, a mark) under this key.
    static bool showsPart(const TwoUsersEngine &engine, const QString &key);
    // Where the part with this key sits in the open chat's list viewport.
    static std::optional<QRect> partRect(const TwoUsersEngine &engine, const QString &key);

    // Grabs the engine's main window into the shots folder as "<step>-<engine>.png".
    void shoot(const TwoUsersEngine &engine, const QString &step);

    // The data source a phone sign-in finds stored for the account (none: a fresh device, which
    // reads the IM service's local database).
    std::optional<OvixDataSource> phoneDataSource = OvixDataSource::Auto;

    // The message sounds of the windows started after it is set.
    SoundServicePort *windowSounds = nullptr;

    const QString aliceName = QStringLiteral("艾丽丝");
    const QString bobName = QStringLiteral("鲍勃");
    QString shotsFolder;
    std::unique_ptr<TwoUsersEngine> alice;
    std::unique_ptr<TwoUsersEngine> bob;
};

} // namespace orvane::test
