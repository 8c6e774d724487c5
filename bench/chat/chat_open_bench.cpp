// Opening a chat of 10,000 messages as the program does: the chat page builder every face
// uses, over a read model that reads the product server. The server is a loopback one on a
// thread of its own (its work is not the page's) holding the 10,000 messages and answering
// pages as the development server does (50 by default, newest first). Measured on the UI
// thread: from the open to the first rows painted (goal 50 ms), and the processor time of an
// idle poll pass (goal 1 ms), with the page holding its first page and with it holding the
// whole history after scrolling back through it.
#include "chat/chat_run_services.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat_open/chat_page_builder.h"
#include "core/api/io_core_client.h"
#include "core/api/live_link.h"
#include "core/transport/errors.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "im/stores/read_receipts_store.h"
#include "chat/chat_recall_notice_store.h"
#include "media/files/chat_file_cache.h"
#include "platform/memory_secure_storage.h"
#include "fake_server.h"
#include "manual_time.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::ManualTime;
using test::RecordedRequest;

constexpr int kOpenBenchMessages = 10'000;
const QString kOpenBenchRoute = QStringLiteral("GET /api/v1/conversations/7/messages");

void openBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_chat_open_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The stores and caches a page opens go to folders of this run, never the user's.
    static QTemporaryDir *home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvane-bench-XXXXXX"));
    const QDir base(home->path());
    for (const char *folder : {"data", "cache", "config"})
        base.mkpath(QString::fromLatin1(folder));
    qputenv("HOME", base.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", base.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", base.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", base.filePath(QStringLiteral("config")).toLocal8Bit());
    // Never destroyed: a static application object ended after Qt's own statics crashes at exit.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

double openBenchThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double openBenchPercentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// No IM SDK: the read model reads the product server, as it does for a conversation the IM
// service does not know.
class OpenBenchNoSdk final : public NimReadPort
{
public:
    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { throw absent(); }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant>, ConversationSummary, int, bool,
                                           ChatHistory) override
    {
        throw absent();
    }
    QCoro::Task<int> unreadTotal(bool) override { throw absent(); }
    QCoro::Task<void> markConversationRead(QString, bool) override { throw absent(); }
    QCoro::Task<void> setConversationMuted(bool, int, QString, bool) override { throw absent(); }
    QCoro::Task<void> stickTopConversation(QString, bool, bool) override { throw absent(); }
    QCoro::Task<void> deleteConversation(QString, bool) override { throw absent(); }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override { throw absent(); }

private:
    static StateError absent() { return StateError(QStringLiteral("没有 IM SDK")); }
};

// The conversation's message `i` (from 1, oldest first) as the development server writes it:
// Chinese texts of varied length from both sides, some quoting, a minute or so apart.
QByteArray openBenchItem(int i)
{
    static const QStringList phrases = {
        QStringLiteral("好的，收到。"),
        QStringLiteral("今天下午三点的评审会改到四点，记得带上样机和上周的测试报告。"),
        QStringLiteral("这个问题我看了一下，应该是缓存没有及时失效导致的，明天上午我提交一个修复。"),
        QStringLiteral("哈哈哈哈"),
        QStringLiteral("Build 2024.3 已经发布到测试环境，大家可以开始验证了 https://example.invalid/build"),
        QStringLiteral("晚上一起吃饭吗？楼下新开了一家川菜馆，听说水煮鱼很不错。"),
    };
    static const QDateTime start = QDateTime::fromString(QStringLiteral("2024-03-07T08:00:00Z"), Qt::ISODate);
    const QString body = phrases[(i * 7) % phrases.size()].repeated(1 + i % 3);
    const bool mine = i % 3 == 0;
    QString item = QStringLiteral(R"({"id":%1,"sender_accid":"%2","receiver_accid":"%3","client_msg_id":"c%1",)"
                                  R"("server_msg_id":"%1","sender_nickname":"%4","sent_at":"%5","status":"sent",)"
                                  R"("kind":"text","body":"%6")")
                       .arg(i)
                       .arg(mine ? QStringLiteral("ov1") : QStringLiteral("ov2"),
                            mine ? QStringLiteral("ov2") : QStringLiteral("ov1"),
                            mine ? QStringLiteral("我") : QStringLiteral("小二"),
                            start.addSecs(qint64(i) * 67).toString(Qt::ISODate), body);
    // The peer has read everything the user sent.
    if (mine)
        item += QStringLiteral(R"(,"read_receipt":{"available":true,"read_count":1,"total":1,"all_read":true})");
    if (i % 20 == 5)
        item += QStringLiteral(R"(,"server_extension":"{\"quote\":{\"clientId\":\"c%1\",\"from\":\"ov2\",)"
                               R"(\"name\":\"小二\",\"kind\":\"text\",\"text\":\"%2\"}}")")
                    .arg(i - 1)
                    .arg(phrases[i % phrases.size()]);
    return (item + QLatin1Char('}')).toUtf8();
}

// A page of the history as the development server answers it: before or after an id, 50 by
// default and 200 at most, the newest end unless it reads forward from an id.
FakeReply openBenchPage(const QList<QByteArray> &items, const RecordedRequest &request)
{
    const auto id = [&](const char *name) -> std::optional<qint64> {
        const QString text = request.query.queryItemValue(QString::fromLatin1(name));
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    const std::optional<qint64> before = id("before_id");
    const std::optional<qint64> after = id("after_id");
    const qint64 size = std::min<qint64>(id("limit").value_or(50), 200);
    qint64 low = std::max<qint64>(after ? *after + 1 : 1, 1);
    qint64 high = std::min<qint64>(before ? *before - 1 : items.size(), items.size());
    const bool more = high - low + 1 > size;
    if (more && after)
        high = low + size - 1;
    else if (more)
        low = high - size + 1;
    QByteArray body = "{\"items\":[";
    for (qint64 i = low; i <= high; ++i)
        body += (i > low ? "," : "") + items[i - 1];
    return FakeReply::ok(body + "],\"has_more\":" + (more ? "true" : "false") + "}");
}

// The product server on a thread of its own.
class OpenBenchServer
{
public:
    OpenBenchServer()
    {
        thread_.start();
        anchor_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                server_ = std::make_unique<FakeServer>();
                for (int i = 1; i <= kOpenBenchMessages; ++i)
                    items_->append(openBenchItem(i));
                const std::shared_ptr<const QList<QByteArray>> items = items_;
                server_->on(kOpenBenchRoute, std::function<FakeReply(const RecordedRequest &)>(
                                                 [items](const RecordedRequest &request) {
                                                     return openBenchPage(*items, request);
                                                 }));
                server_->on(QStringLiteral("GET /api/v1/me/profile"),
                            FakeReply::ok(R"({"accid":"ov1","nickname":"我"})"));
                server_->on(QStringLiteral("POST /api/v1/conversations/7/read"),
                            FakeReply::ok(R"({"unread":0})"));
                base_ = server_->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~OpenBenchServer()
    {
        QMetaObject::invokeMethod(&anchor_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QString baseUrl() const { return base_; }
    // The peer sends one message more.
    void grow()
    {
        QMetaObject::invokeMethod(
            &anchor_, [this] { items_->append(openBenchItem(int(items_->size()) + 1)); },
            Qt::BlockingQueuedConnection);
    }
    // The requests served so far, by route.
    QStringList requests()
    {
        QStringList routes;
        QMetaObject::invokeMethod(
            &anchor_,
            [this, &routes] {
                for (const RecordedRequest &request : server_->requests())
                    routes.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
            },
            Qt::BlockingQueuedConnection);
        return routes;
    }

private:
    QThread thread_;
    QObject anchor_;
    std::unique_ptr<FakeServer> server_;
    // Only the server's thread touches them.
    std::shared_ptr<QList<QByteArray>> items_ = std::make_shared<QList<QByteArray>>();
    QString base_;
};

// Notes the first paint of the message list that shows rows.
class OpenBenchPaints : public QObject
{
public:
    explicit OpenBenchPaints(QListView *list) : list_(list) { list->viewport()->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && list_->isVisible() && list_->model() && list_->model()->rowCount() > 0)
            painted = true;
        return false;
    }

private:
    QListView *list_;
};

bool openBenchSpin(const std::function<bool()> &done, int boundMs = 20'000)
{
    QElapsedTimer bound;
    bound.start();
    while (!done()) {
        if (bound.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// What a signed-in run hands every chat page: the link to the server, the read model, the
// run's caches, the timers (here moved by hand, so that the poll runs when measured).
struct OpenBenchRun
{
    OpenBenchRun()
    {
        client = std::make_shared<IoCoreClient>(server.baseUrl());
        link.setCoreClient(client);
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(client, std::make_shared<OpenBenchNoSdk>(), nullptr, options);
        run = createChatRunServices(media::ChatFileServices{});
        run->readReceipts = std::make_shared<ShowReadReceiptStore>(storage);
        run->recallNotices = std::make_shared<ShowRecallNoticeStore>(storage);
        kit.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("session-tok"), std::nullopt};
        kit.link = &link;
        kit.reads = reads.get();
        kit.run = run;
        kit.timers = &time;
        kit.clock = &time;
        conversation.id = 7;
        conversation.peer.accid = QStringLiteral("ov2");
        conversation.peer.nickname = QStringLiteral("小二");
        window.resize(520, 760);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        // The click comes from a window that already shows text in the theme's styles and a
        // button, as the conversation list does: their fonts are loaded before a chat opens.
        auto *shown = new QWidget(&window);
        auto *column = new QVBoxLayout(shown);
        for (int role = 0; role < kOvixTextRoleCount; ++role) {
            auto *line = new QLabel(QStringLiteral("小二  晚上一起吃饭吗？ Build 2024.3 09:41"), shown);
            line->setFont(kit.theme.font(OvixTextRole(role)));
            column->addWidget(line);
        }
        column->addWidget(new QPushButton(QStringLiteral("发送"), shown));
        window.layout()->addWidget(shown);
        window.show();
        window.grab();
        QCoreApplication::processEvents();
        delete shown;
    }

    // The desktop stage's chat of the conversation, shown in the window.
    ChatPage *open()
    {
        ChatPage *page =
            buildChatPage(kit, ChatFaceLinks{}, ChatOpening{conversation, std::nullopt, {}}, ChatPageFace::DesktopStage);
        window.layout()->addWidget(page);
        page->show();
        return page;
    }

    void close(ChatPage *page)
    {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // One poll period, then the pass to its end: the UI thread's processor time meanwhile.
    double idlePoll(ChatPageState &state)
    {
        const double at = openBenchThreadMs();
        time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
        openBenchSpin([&] { return !state.pulling(); });
        return openBenchThreadMs() - at;
    }

    OpenBenchServer server;
    ManualTime time;
    std::shared_ptr<IoCoreClient> client;
    HeldLiveLink link;
    std::unique_ptr<ChatReadProvider> reads;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<ChatRunServices> run;
    ChatPageKit kit;
    ConversationSummary conversation;
    QWidget window;
};

OpenBenchRun &openBenchRun()
{
    openBenchApp();
    static OpenBenchRun *run = new OpenBenchRun;
    return *run;
}

// From the open to the first rows painted, the page built, shown and its first page read.
void BM_ChatOpenFirstRows(benchmark::State &state)
{
    OpenBenchRun &run = openBenchRun();
    std::vector<double> walls;
    std::vector<double> cpus;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuAt = openBenchThreadMs();
        ChatPage *page = run.open();
        OpenBenchPaints paints(page->list());
        if (!openBenchSpin([&] { return paints.painted; })) {
            state.SkipWithError("no rows were painted");
            break;
        }
        walls.push_back(clock.nsecsElapsed() / 1e6);
        cpus.push_back(openBenchThreadMs() - cpuAt);
        rows = page->list()->model()->rowCount();
        state.PauseTiming();
        openBenchSpin([&] { return !page->state().settling(); });
        run.close(page);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    // The run's first chat page also loads what every later one finds ready (fonts, styles).
    state.counters["first_ms"] = walls.empty() ? 0 : walls.front();
    state.counters["median_ms"] = openBenchPercentile(walls, 50);
    state.counters["max_ms"] = openBenchPercentile(walls, 100);
    state.counters["median_cpu_ms"] = openBenchPercentile(cpus, 50);
}
BENCHMARK(BM_ChatOpenFirstRows)->Unit(benchmark::kMillisecond)->Iterations(20);

void openBenchPollCounters(benchmark::State &state, const std::vector<double> &passes, int rows, int requests)
{
    state.counters["rows"] = rows;
    state.counters["requests_per_pass"] = passes.empty() ? 0 : double(requests) / double(passes.size());
    state.counters["median_cpu_ms"] = openBenchPercentile(passes, 50);
    state.counters["max_cpu_ms"] = openBenchPercentile(passes, 100);
}

// An idle poll pass of the page just opened: nothing new on the server.
void BM_ChatIdlePoll(benchmark::State &state)
{
    OpenBenchRun &run = openBenchRun();
    ChatPage *page = run.open();
    if (!openBenchSpin([&] { return !page->state().settling() && page->state().polling(); })) {
        state.SkipWithError("the page does not poll");
        run.close(page);
        return;
    }
    for (int i = 0; i < 3; ++i)
        run.idlePoll(page->state());
    const QStringList before = run.server.requests();
    std::vector<double> passes;
    for (auto _ : state)
        passes.push_back(run.idlePoll(page->state()));
    openBenchPollCounters(state, passes, page->list()->model()->rowCount(),
                          int(run.server.requests().size() - before.size()));
    run.close(page);
}
BENCHMARK(BM_ChatIdlePoll)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same with the whole history read back into the page, as scrolling to its top does.
void BM_ChatIdlePollWholeHistory(benchmark::State &state)
{
    OpenBenchRun &run = openBenchRun();
    ChatPage *page = run.open();
    ChatPageState &chat = page->state();
    if (!openBenchSpin([&] { return !chat.settling() && chat.polling(); })) {
        state.SkipWithError("the page does not poll");
        run.close(page);
        return;
    }
    // Scrolled to its top again and again: each time the next older page is read.
    QScrollBar *bar = page->list()->verticalScrollBar();
    while (chat.hasMore()) {
        const qsizetype held = chat.messages().size();
        bar->setValue(bar->maximum());
        bar->setValue(bar->minimum());
        if (!openBenchSpin([&] { return !chat.loadingOlder() && chat.messages().size() > held; }, 60'000))
            break;
    }
    if (chat.messages().size() < kOpenBenchMessages) {
        state.SkipWithError("the history was not read back whole");
        run.close(page);
        return;
    }
    for (int i = 0; i < 3; ++i)
        run.idlePoll(chat);
    const QStringList before = run.server.requests();
    std::vector<double> passes;
    for (auto _ : state)
        passes.push_back(run.idlePoll(chat));
    openBenchPollCounters(state, passes, page->list()->model()->rowCount(),
                          int(run.server.requests().size() - before.size()));
    // Not idle: a pass that brings one new message, until the list has painted it.
    std::vector<double> arrivals;
    for (int i = 0; i < 5; ++i) {
        run.server.grow();
        const qsizetype held = chat.messages().size();
        OpenBenchPaints paints(page->list());
        const double at = openBenchThreadMs();
        run.time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
        openBenchSpin([&] { return !chat.pulling() && paints.painted; });
        arrivals.push_back(openBenchThreadMs() - at);
        if (chat.messages().size() != held + 1)
            state.SkipWithError("the new message was not shown");
    }
    state.counters["new_message_cpu_ms"] = openBenchPercentile(arrivals, 50);
    run.close(page);
}
BENCHMARK(BM_ChatIdlePollWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace orvane
