#pragma once

#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_peer_key.h"
#include "fake_server.h"
#include "im/housekeeping/conv_cloud_delete_entry.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/read/nim_read_port.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {

// The IM read port as the row actions use it: each call is recorded ("delete:<id>:local",
// "delete:<id>:cloud", "mute:<type>:<peer>:<on>", "stick:<id>:<on>") and answered by
// `answer`, which fails the call by throwing. The local store holds `localRows`, and each
// row's messages in `history` (by peer account or team id, oldest first), read in one page.
class RecordingReadPort final : public NimReadPort
{
public:
    QStringList calls;
    std::function<void(const QString &call)> answer = [](const QString &) {};
    QList<ConversationSummary> localRows;
    QHash<QString, QList<ChatMessage>> history;

    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { co_return localRows; }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant> before, ConversationSummary row, int, bool,
                                           ChatHistory) override
    {
        MessagesPage page;
        for (const ChatMessage &message : history.value(row.peer.isTeam() ? row.peer.teamId.value_or(QString())
                                                                           : row.peer.accid))
            if (!before || message.sentAt <= *before)
                page.items.append(message);
        co_return page;
    }
    QCoro::Task<int> unreadTotal(bool) override { co_return 0; }
    QCoro::Task<void> markConversationRead(QString, bool) override { co_return; }
    QCoro::Task<void> setConversationMuted(bool muted, int type, QString peerId, bool) override
    {
        return step(QStringLiteral("mute:%1:%2:%3").arg(type).arg(peerId).arg(int(muted)));
    }
    QCoro::Task<void> stickTopConversation(QString id, bool, bool stickTop) override
    {
        return step(QStringLiteral("stick:%1:%2").arg(id).arg(int(stickTop)));
    }
    QCoro::Task<void> deleteConversation(QString id, bool localOnly) override
    {
        return step(QStringLiteral("delete:%1:%2").arg(id, localOnly ? QStringLiteral("local") : QStringLiteral("cloud")));
    }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override { co_return {}; }

private:
    QCoro::Task<void> step(QString call)
    {
        calls.append(call);
        answer(call);
        co_return;
    }
};

inline FakeReply liveConversationRows(const QByteArray &items)
{
    return FakeReply::ok(R"({"items":[)" + items + "]}");
}

// A live home over the loopback product server (the list read straight from it), on manual
// time, with a recording IM read port, a cloud-delete queue over memory and its snacks kept.
class LiveActionsFixture : public ::testing::Test
{
protected:
    static inline const QString kList = QStringLiteral("GET /api/v1/conversations");
    static inline const QString kFriends = QStringLiteral("GET /api/v1/friends");

    LiveActionsFixture()
    {
        server.on(kFriends, FakeReply::ok(R"({"items":[],"has_more":false})"));
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        deps.readPort = port;
        deps.nimIds = [this](ConversationSummary row) -> QCoro::Task<std::optional<QString>> {
            const auto found = nimIdsByAccid.constFind(row.peer.accid);
            co_return found == nimIdsByAccid.cend() ? std::nullopt : std::optional<QString>(*found);
        };
        deps.cloudDeletes = [this] { return queue; };
        deps.directText = [](bool) { return false; };
        deps.sensitiveWords = [] { return std::shared_ptr<const SensitiveLexicon>(); };
        ConvCloudDeleteQueueDeps queueDeps;
        queueDeps.store = createConvCloudDeleteStore(storage);
        queueDeps.clock = &time;
        queueDeps.timers = &time;
        queue = std::make_shared<ConvCloudDeleteQueue>(std::move(queueDeps));
    }

    ~LiveActionsFixture() override
    {
        // A team face still being fetched (also of a row gone since) would answer into the
        // next test's time.
        if (home) {
            EXPECT_TRUE(spinUntil([this] { return !home->teamFaces().anyInFlight(); }));
        }
        home.reset();
        // Queued hops of finished calls run before the frames are checked for leaks.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    DskLiveHome &startHome(const QByteArray &items)
    {
        server.on(kList, liveConversationRows(items));
        home = std::make_unique<DskLiveHome>(args, deps);
        QObject::connect(home.get(), &DskLiveHome::snack, [this](const QString &text) { snacks.append(text); });
        home->start();
        EXPECT_TRUE(spinUntil([this] { return !home->busy() && !home->loading(); }));
        return *home;
    }

    QStringList keys() const
    {
        QStringList shown;
        for (const DskRow &row : home->rows())
            shown.append(winPeerKey(*row));
        return shown;
    }

    QList<PendingCloudDelete> queued() const
    {
        return decodeCloudDeleteQueue(storage->values().value(convCloudDeleteQueueKey()));
    }

    FakeServer server;
    ManualTime time{1'773'000'000'000'000}; // 2026-03-08, after every row's last message
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<ConvCloudDeleteQueue> queue;
    std::shared_ptr<RecordingReadPort> port = std::make_shared<RecordingReadPort>();
    LiveHomeArgs args;
    DskLiveHomeDeps deps;
    QStringList snacks;
    // The IM conversation ids the IM session knows, by peer account.
    QMap<QString, QString> nimIdsByAccid{{QStringLiteral("ov2"), QStringLiteral("ov1|1|ov2")}};
    std::unique_ptr<DskLiveHome> home;
};

} // namespace orvane::test
