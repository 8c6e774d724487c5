// Start-up with a saved session and memory with a long history, each against the bare Qt window
// measured the same way in the same run. Everything runs as processes: the development server
// (orvane-devserver over a database seeded here through its C++ API), the client with its saved
// session (orvane_perf_client) and the bare window.
//
// Start-up: wall time from the process start to the first painted frame of the conversation list
// with rows ("[boot] list-frame ok"), the bare window to its first frame.
// Memory: resident set (VmRSS) and peak (VmHWM) of the client once its list holds every
// conversation, its IM database the whole history and a run of chats has been opened, against
// the bare window's at its first frame.
//
// ORVANE_PERF_OPEN_CHATS: how many chats the memory run opens (20). ORVANE_PERF_VERBOSE=1: each
// run's boot trace, with a line at every step up of the client's peak memory. ORVANE_PERF_WRAPPER:
// a profiler to start the client under (heaptrack); the wrapper is what gets killed, so end the
// client it leaves behind yourself.
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/dev_sessions.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_wire/wire_codec.h"
#include "core/base/time_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kBigConversations = 1'000;
constexpr int kBigMessages = 10'000;
constexpr int kSmallConversations = 20;
constexpr int kSmallMessages = 200;

// How many chats the memory run opens one after another (the last stays open).
int perfOpenChats()
{
    bool ok = false;
    const int chosen = qEnvironmentVariableIntValue("ORVANE_PERF_OPEN_CHATS", &ok);
    return ok && chosen >= 0 ? chosen : 20;
}

struct ProcStatus
{
    double rssKiB = 0;
    double hwmKiB = 0;
};

ProcStatus perfStatusOf(qint64 pid)
{
    ProcStatus status;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return status;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            status.rssKiB = line.mid(6).trimmed().split(' ').value(0).toDouble();
        else if (line.startsWith("VmHWM:"))
            status.hwmKiB = line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return status;
}

quint16 perfFreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QProcessEnvironment perfEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return environment;
}

// One seeded development server, running as its own process, with the client's home prepared
// for its account.
class PerfWorld
{
public:
    PerfWorld(int conversations, int messages) : conversations_(conversations), messages_(messages) {}
    ~PerfWorld() { stop(); }

    bool ready() const { return ready_; }
    const QString &error() const { return error_; }
    const QString &home() const { return home_; }
    QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(apiPort_); }
    QString imLink() const { return QStringLiteral("ws://127.0.0.1:%1/im").arg(imPort_); }
    int conversations() const { return conversations_; }

    void start()
    {
        if (ready_ || !error_.isEmpty())
            return;
        home_ = folder_.path() + QStringLiteral("/home");
        QDir().mkpath(home_);
        const QString db = folder_.path() + QStringLiteral("/devserver.sqlite");
        const QString seed = folder_.path() + QStringLiteral("/seed.json");
        QElapsedTimer clock;
        clock.start();
        if (!seedServer(db, seed) || !prepareClient(seed) || !startServer(db))
            return;
        std::fprintf(stderr, "perf: %d conversations, %d messages seeded and served in %.1f s\n", conversations_,
                     messages_, double(clock.elapsed()) / 1000.0);
        ready_ = true;
    }

    void stop()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5'000);
        }
    }

private:
    // The account, its peers and the history, through the servers' own C++ interfaces in one
    // transaction; then the owner's view of it, as the IM client's database would hold it.
    bool seedServer(const QString &dbPath, const QString &seedPath)
    {
        using namespace orvane;
        Json seed = Json::object();
        QStringList peers;
        {
            DevServer::Options options;
            options.databasePath = dbPath;
            DevServer server(options, systemClock(), systemTimers());
            const auto owner = server.accounts().create(QStringLiteral("perf@orvane.example"),
                                                        QStringLiteral("性能测试"), QStringLiteral("Perf#2026seed"));
            if (!owner) {
                error_ = QStringLiteral("the account was not made");
                return false;
            }
            const QString token = server.sessions().open(owner->accid, QStringLiteral("windows"),
                                                         QStringLiteral("perf-device"));
            ImServiceSide &im = server.im();
            auto batch = im.transaction();
            for (int i = 0; i < conversations_; ++i) {
                const QString peer = QStringLiteral("perfpeer%1").arg(i, 4, 10, QLatin1Char('0'));
                im.accounts().add(peer, QStringLiteral("perf-peer-token-%1").arg(i),
                                  QStringLiteral("联系人%1").arg(i + 1));
                peers.append(peer);
            }
            for (int i = 0; i < messages_; ++i) {
                const QString peer = peers.at(i % conversations_);
                // Every other message is the peer's: both directions, as a chat goes.
                const bool mine = (i / conversations_) % 2 == 0;
                const QString sender = mine ? owner->accid : peer;
                const QString target = mine ? peer : owner->accid;
                NimMessage message;
                message.messageType = NimMessageType::Text;
                message.messageClientId = QStringLiteral("perf-%1").arg(i);
                message.text = QStringLiteral("第%1条消息：今天的会议改到下午三点，记得带上季度报表。").arg(i + 1);
                const auto sent = im.messages().send(
                    sender, QString(), joinNimConversationId(sender, NimConversationType::P2p, target), message);
                if (!sent.ok()) {
                    error_ = QStringLiteral("a message was not stored: %1").arg(sent.desc.value_or(QString()));
                    return false;
                }
            }
            batch.commit();

            const QList<NimConversation> conversations = im.conversations().list(owner->accid);
            QList<NimMessage> history;
            for (const NimConversation &conversation : conversations) {
                const auto parts = splitNimConversationId(conversation.conversationId);
                if (!parts)
                    continue;
                for (const NimMessage &message : im.messages().visibleFor(
                         owner->accid, ServiceMessages::keyOf(owner->accid, parts->type, parts->targetId)))
                    history.append(message);
            }
            seed["accid"] = toWire(owner->accid);
            seed["token"] = toWire(token);
            seed["conversations"] = toWire(conversations);
            seed["messages"] = toWire(history);
        }
        // The peers as product accounts too (names in the product's lists), straight into the
        // table: they never sign in, so they need no password hash.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("perf-seed"));
            db.setDatabaseName(dbPath);
            if (!db.open()) {
                error_ = QStringLiteral("the seeded database does not open");
                return false;
            }
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO accounts(accid, email, nickname, password_hash, created_at) "
                                          "VALUES(?, ?, ?, '', 0)"));
            for (int i = 0; i < peers.size(); ++i) {
                insert.addBindValue(peers.at(i));
                insert.addBindValue(QStringLiteral("%1@perf.orvane.example").arg(peers.at(i)));
                insert.addBindValue(QStringLiteral("联系人%1").arg(i + 1));
                insert.exec();
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("perf-seed"));
        QFile file(seedPath);
        if (!file.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("the seed file cannot be written");
            return false;
        }
        file.write(QByteArray::fromStdString(seed.dump()));
        return true;
    }

    bool prepareClient(const QString &seedPath)
    {
        QProcess prepare;
        prepare.setProcessEnvironment(perfEnvironment(home_));
        prepare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        prepare.start(QStringLiteral(ORVANE_PERF_CLIENT),
                      {QStringLiteral("--home"), home_, QStringLiteral("--prepare"), seedPath});
        if (!prepare.waitForFinished(120'000) || prepare.exitCode() != 0) {
            error_ = QStringLiteral("the client's home was not prepared: ")
                     + QString::fromUtf8(prepare.readAllStandardOutput());
            return false;
        }
        std::fprintf(stderr, "perf: %s", prepare.readAllStandardOutput().constData());
        return true;
    }

    bool startServer(const QString &dbPath)
    {
        apiPort_ = perfFreePort();
        imPort_ = perfFreePort();
        server_.setProcessEnvironment(perfEnvironment(home_));
        server_.setStandardOutputFile(folder_.path() + QStringLiteral("/devserver.log"));
        server_.start(QStringLiteral(ORVANE_DEVSERVER),
                      {QStringLiteral("--db"), dbPath, QStringLiteral("--api-port"), QString::number(apiPort_),
                       QStringLiteral("--im-port"), QString::number(imPort_)});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60'000) {
            if (server_.state() == QProcess::NotRunning)
                break;
            QTcpSocket api;
            api.connectToHost(QHostAddress::LocalHost, apiPort_);
            QTcpSocket im;
            im.connectToHost(QHostAddress::LocalHost, imPort_);
            if (api.waitForConnected(200) && im.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        error_ = QStringLiteral("the development server did not start");
        return false;
    }

    int conversations_;
    int messages_;
    QTemporaryDir folder_;
    QString home_;
    QProcess server_;
    quint16 apiPort_ = 0;
    quint16 imPort_ = 0;
    bool ready_ = false;
    QString error_;
};

// Seeded on first use and served for the rest of the run; main stops them while the
// application object still lives.
std::unique_ptr<PerfWorld> perfSmallWorld;
std::unique_ptr<PerfWorld> perfLargeWorld;

PerfWorld &perfWorld(bool big)
{
    std::unique_ptr<PerfWorld> &world = big ? perfLargeWorld : perfSmallWorld;
    if (!world)
        world = big ? std::make_unique<PerfWorld>(kBigConversations, kBigMessages)
                    : std::make_unique<PerfWorld>(kSmallConversations, kSmallMessages);
    world->start();
    return *world;
}

struct PerfRun
{
    bool ok = false;
    double ms = 0;
    ProcStatus status;
    QByteArray line; // the marker's line
};

PerfRun perfRunUntil(const QString &program, const QStringList &arguments, const QString &home,
                     const QByteArray &marker, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(perfEnvironment(home));
    PerfRun run;
    QElapsedTimer clock;
    clock.start();
    // A profiler wrapped around the client (ORVANE_PERF_WRAPPER=heaptrack) shows where memory
    // goes; its figures are then the wrapper's, not the client's.
    const QString wrapper = qEnvironmentVariable("ORVANE_PERF_WRAPPER");
    if (!wrapper.isEmpty() && program != QStringLiteral(ORVANE_BARE_WINDOW))
        process.start(wrapper, QStringList{program} + arguments);
    else
        process.start(program, arguments);
    QByteArray seen;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < limitMs) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardOutput();
        const qsizetype at = seen.indexOf(marker);
        if (at >= 0) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            run.status = perfStatusOf(process.processId());
            const qsizetype end = seen.indexOf('\n', at);
            run.line = seen.mid(at, end < 0 ? -1 : end - at);
            run.ok = true;
            break;
        }
    }
    if (!run.ok)
        std::fprintf(stderr, "perf: no \"%s\"; the output was:\n%s\n", marker.constData(),
                     seen.right(4000).constData());
    else if (qEnvironmentVariableIntValue("ORVANE_PERF_VERBOSE") == 1)
        std::fprintf(stderr, "perf: %.1f ms\n%s\n", run.ms, seen.constData());
    process.kill();
    if (!process.waitForFinished(5'000))
        std::fprintf(stderr, "perf: process %lld did not end\n", process.processId());
    return run;
}

QStringList perfClientArguments(const PerfWorld &world)
{
    return {QStringLiteral("--home"), world.home(), QStringLiteral("--api"), world.apiBase(), QStringLiteral("--im"),
            world.imLink(), QStringLiteral("--app-key"), QString::fromLatin1(orvane::DevServer::kDevAppKey)};
}

void perfBareWindow(benchmark::State &state)
{
    QTemporaryDir home;
    ProcStatus last;
    for (auto _ : state) {
        const PerfRun run =
            perfRunUntil(QStringLiteral(ORVANE_BARE_WINDOW), {}, home.path(), "[bare] first-frame", 30'000);
        if (!run.ok) {
            state.SkipWithError("the bare window did not report its first frame");
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        last = run.status;
    }
    state.counters["rss_MiB"] = last.rssKiB / 1024.0;
    state.counters["peak_rss_MiB"] = last.hwmKiB / 1024.0;
}

void BM_BareWindow(benchmark::State &state) { perfBareWindow(state); }
BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// From the start of the client with a saved session to its list painted with rows.
void perfSavedSessionStart(benchmark::State &state, bool big)
{
    PerfWorld &world = perfWorld(big);
    if (!world.ready()) {
        state.SkipWithError(world.error().toStdString().c_str());
        return;
    }
    ProcStatus last;
    int rows = 0;
    for (auto _ : state) {
        const PerfRun run = perfRunUntil(QStringLiteral(ORVANE_PERF_CLIENT), perfClientArguments(world), world.home(),
                                         "[boot] list-frame ok", 60'000);
        if (!run.ok) {
            state.SkipWithError("the client did not paint its conversation list");
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        last = run.status;
        rows = run.line.split(' ').value(3).toInt();
    }
    state.counters["rss_MiB"] = last.rssKiB / 1024.0;
    state.counters["peak_rss_MiB"] = last.hwmKiB / 1024.0;
    state.counters["first_rows"] = rows;
}

void BM_SavedSessionStart(benchmark::State &state) { perfSavedSessionStart(state, false); }
BENCHMARK(BM_SavedSessionStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_SavedSessionStartLongHistory(benchmark::State &state) { perfSavedSessionStart(state, true); }
BENCHMARK(BM_SavedSessionStartLongHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The client holding 1,000 conversations and 10,000 messages.
void perfMemoryLongHistory(benchmark::State &state, bool trim)
{
    PerfWorld &world = perfWorld(true);
    if (!world.ready()) {
        state.SkipWithError(world.error().toStdString().c_str());
        return;
    }
    QStringList arguments = perfClientArguments(world);
    if (qEnvironmentVariableIntValue("ORVANE_PERF_VERBOSE") == 1)
        arguments << QStringLiteral("--memory-trace");
    arguments << QStringLiteral("--rows") << QString::number(world.conversations()) << QStringLiteral("--open-chats")
              << QString::number(perfOpenChats());
    if (trim)
        arguments << QStringLiteral("--trim");
    PerfRun last;
    for (auto _ : state) {
        last = perfRunUntil(QStringLiteral(ORVANE_PERF_CLIENT), arguments, world.home(), "[perf] loaded", 300'000);
        if (!last.ok) {
            state.SkipWithError("the client did not load the history");
            return;
        }
        state.SetIterationTime(last.ms / 1000.0);
    }
    state.counters["rss_MiB"] = last.status.rssKiB / 1024.0;
    state.counters["peak_rss_MiB"] = last.status.hwmKiB / 1024.0;
    for (const QByteArray &part : last.line.split(' ')) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0)
            state.counters[part.left(eq).toStdString()] = part.mid(eq + 1).toDouble();
    }
    std::fprintf(stderr, "perf: %s; VmRSS %.1f MiB, VmHWM %.1f MiB\n", last.line.constData(),
                 last.status.rssKiB / 1024.0, last.status.hwmKiB / 1024.0);
}

void BM_MemoryLongHistory(benchmark::State &state) { perfMemoryLongHistory(state, false); }
BENCHMARK(BM_MemoryLongHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same once the allocator has handed its free pages back (malloc_trim): the difference is
// heap the process freed but still holds.
void BM_MemoryLongHistoryTrimmed(benchmark::State &state) { perfMemoryLongHistory(state, true); }
BENCHMARK(BM_MemoryLongHistoryTrimmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The seeding opens SQLite through Qt's plugin, which needs the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    perfSmallWorld.reset();
    perfLargeWorld.reset();
    return 0;
}
