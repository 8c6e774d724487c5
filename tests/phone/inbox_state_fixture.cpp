/*
 * Builds the world the inbox tests run in: a fake product server, manual time, in-memory stores
 * and a screen that records what it is asked to do. The constructor prepares the read provider and
 * the page args; a test may still change those args, and then makeState builds the state from
 * them. From there data flows from the server's canned lists through the provider into the state,
 * and the tests read it back with shownIds or from the recorded lists.
 */
#include "inbox_state_fixture.h"

#include <QCoreApplication>

namespace orvane::test {

InboxStateTest::InboxStateTest()
{
    // Core makes the provider read from the product server, which is why it can be built below
    // with a null IM port.
    runTask(sources.setRuntime(OvixDataSource::Core));
    ChatReadProviderOptions options;
    options.clock = &time;
    options.timers = &time;
    options.diagnose = [](const QString &) {};
    reads = std::make_unique<ChatReadProvider>(core, nullptr, &sources, options);

    args.client = core;
    args.account = SessionInfo{};
    args.account.token = QStringLiteral("tok");
    args.account.accid = QStringLiteral("ov1");
    args.onUnauthorized = [this]() -> QCoro::Task<void> {
        ++signOuts;
        co_return;
    };
    args.onUnreadSplit = [this](int unmuted, int muted) { splits.append({unmuted, muted}); };
    args.reads = reads.get();
    runTask(staleTeams.bindAccount(args.account.accid));
    args.staleTeams = &staleTeams;
    args.sounds = &sounds;
}

InboxStateTest::~InboxStateTest()
{
    // The list goes before the held requests are answered, so late answers find no list. If a page
    // took the state over, this pointer is already null and nothing happens.
    state.reset();
    // Whatever the list left waiting on the server ends with an answer.
    server.answerHeld(FakeReply::json(500, "{}"));
    // The condition never holds, so this runs the event loop for the full 50 ms and lets waiting
    // tasks finish while the members they use still exist.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
}

QByteArray InboxStateTest::rowJson(qint64 id, const QString &peer, int unread, int minute, const QString &team)
{
    // The minute is padded to two digits, so 5 gives 10:05:00Z; keep it within 0 to 59. Tests use
    // it to make one row newer than another.
    const QByteArray at = QStringLiteral("2026-03-07T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toUtf8();
    const QByteArray peerJson = team.isEmpty()
                                    ? R"({"accid":")" + peer.toUtf8() + R"(","nickname":")" + peer.toUtf8() + R"("})"
                                    : R"({"team_id":")" + team.toUtf8() + R"(","title":")" + peer.toUtf8() + R"("})";
    return R"({"id":)" + QByteArray::number(id) + R"(,"conv_type":")" + (team.isEmpty() ? "p2p" : "team")
           + R"(","peer":)" + peerJson + R"(,"unread":)" + QByteArray::number(unread) + R"(,"last":{"body":"hi","at":")"
           + at + R"("}})";
}

FakeReply InboxStateTest::listOf(const QList<QByteArray> &rows)
{
    QByteArray items;
    for (const QByteArray &row : rows)
        items += (items.isEmpty() ? "" : ",") + row;
    return FakeReply::ok(R"({"items":[)" + items + "]}");
}

void InboxStateTest::makeState(bool start)
{
    InboxServices services;
    services.monotonic = &time;
    services.timers = &time;
    services.exitLog = &exitLog;
    services.names = &names;
    services.purges = &purges;
    services.alerts = &alerts;
    services.switches = NotifySwitches(&notify, &time);
    services.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
    state = std::make_unique<InboxPageState>(args, services);
    InboxScreen screen;
    screen.onTop = [] { return true; };
    screen.snack = [this](QString text) { snacks.append(text); };
    // Reads the choice when the sheet is asked for, so a test can set it after makeState; unset,
    // it answers with no choice.
    screen.showActions = [this](ConversationSummary) -> QCoro::Task<std::optional<QString>> { co_return sheetChoice; };
    screen.openChat = [this](ConversationSummary row, std::function<void(ConversationActivity)>,
                             std::function<void(QString, bool, bool)>) -> QCoro::Task<void> {
        opened.append(row.id);
        co_return; // left at once
    };
    screen.confirmDelete = [this](QString body) -> QCoro::Task<bool> {
        confirmBodies.append(body);
        co_return true;
    };
    // The screen is set before start, so the first reload already has somewhere to report.
    state->setScreen(std::move(screen));
    if (start)
        state->start();
}

bool InboxStateTest::waitFor(const std::function<bool()> &condition)
{
    int turns = 0;
    return spinUntil(
        [&] {
            if (condition())
                return true;
            // Manual time stands still by itself, so each fifth failed check moves it 10 ms to let
            // timers fire: 25 failed checks make 50 ms. The limit of 10 seconds is separate from
            // this clock.
            if (++turns % 5 == 0)
                time.advance(std::chrono::milliseconds(10));
            return false;
        },
        std::chrono::seconds(10));
}

QList<qint64> InboxStateTest::shownIds() const
{
    QList<qint64> ids;
    // Takes visible() rather than rows(), so rows held back, such as team rows still waiting, are
    // left out. It needs a state that has not been moved into a page.
    for (const ConversationRow &row : state->visible())
        ids.append(row->id);
    return ids;
}

} // namespace orvane::test
