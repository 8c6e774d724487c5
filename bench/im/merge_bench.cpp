/*
 * Times merging one page of messages into a held history of 10,000 and putting the result in time
 * order. The pages cover a poll that overlaps the end of the history and adds to it, a page that
 * changes nothing, and a history page read again. Every message is derived from its number alone,
 * so the same number in the history and in a page means the same message. The held history is
 * const and each iteration starts from it again, so merges do not build on each other.
 */
#include "im/send/message_merge.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kHeldMessages = 10'000;
constexpr int kPageSize = 100;
constexpr Instant kBenchStart = 1'700'000'000'000'000;

// Message n is sent n seconds after the start, so counting up gives chronological order. Odd
// numbers go from ov1 to ov2, even ones the other way.
ChatMessage benchMessage(int n)
{
    ChatMessage m;
    m.id = 100'000 + n;
    m.senderAccid = n % 2 ? QStringLiteral("ov1") : QStringLiteral("ov2");
    m.receiverAccid = n % 2 ? QStringLiteral("ov2") : QStringLiteral("ov1");
    m.clientMsgId = QStringLiteral("c-%1-7f3a9e21").arg(n);
    m.serverMsgId = QString::number(9'007'199'254'000'000LL + n);
    m.body = QStringLiteral("message number %1").arg(n);
    m.sentAt = kBenchStart + qint64(n) * 1'000'000;
    m.coreBacked = true;
    return m;
}

// 10,000 read messages, the newest 20 of them own messages still pending.
ChatHistory benchHeld()
{
    QList<ChatMessage> held;
    held.reserve(kHeldMessages);
    for (int n = 0; n < kHeldMessages; ++n) {
        ChatMessage m = benchMessage(n);
        if (n >= kHeldMessages - 20) {
            // From n = 9,980 on, both stored ids are taken away. The clientMsgId stays, and is the
            // one id that a pending message shares with its stored form in the pages below.
            m.id = -1;
            m.serverMsgId.reset();
            m.coreBacked = false;
            m.status = QStringLiteral("pending");
        }
        held.append(m);
    }
    return shareChatMessages(held);
}

// A poll's page: the newest 50 held messages read again (every other one with a new read
// count, the pending ones now stored) and 50 new messages.
ChatHistory benchPolledPage()
{
    QList<ChatMessage> page;
    // Runs from 9,950 to 10,049: 30 messages held as stored, 20 held as pending, then 50 the
    // history does not have.
    for (int n = kHeldMessages - 50; n < kHeldMessages + 50; ++n) {
        ChatMessage m = benchMessage(n);
        if (n % 2)
            m.readCount = 1;
        page.append(m);
    }
    return shareChatMessages(page);
}

// The newest 100 held messages read again as a history page, every other one changed.
ChatHistory benchHistoryPage()
{
    QList<ChatMessage> page;
    // Covers 9,900 to 9,999, so the page adds no message, but its last 20 are the stored forms of
    // pending ones.
    for (int n = kHeldMessages - kPageSize; n < kHeldMessages; ++n) {
        ChatMessage m = benchMessage(n);
        if (n % 2)
            m.readCount = 1;
        page.append(m);
    }
    return shareChatMessages(page);
}

void BM_FoldPolledPage(benchmark::State &state)
{
    const ChatHistory held = benchHeld();
    const ChatHistory page = benchPolledPage();
    for (auto _ : state) {
        ChatHistory merged = chronologicalChatMessages(foldIncomingMessages(held, page));
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_FoldPolledPage)->Unit(benchmark::kMillisecond);

void BM_FoldUnchangedPage(benchmark::State &state)
{
    const ChatHistory held = benchHeld();
    ChatHistory page;
    // Shares each message anew from its value instead of passing the held pointer on, so the fold
    // has to find by content that nothing changed. The last 20 of these are still pending.
    for (qsizetype i = held.size() - kPageSize; i < held.size(); ++i)
        page.append(shareChatMessage(*held.at(i)));
    for (auto _ : state) {
        ChatHistory merged = chronologicalChatMessages(foldIncomingMessages(held, page));
        // isSharedWith holds only when both lists use the same storage, so an equal copy fails
        // here as well: an unchanged page must hand back the held list itself.
        if (!merged.isSharedWith(held))
            state.SkipWithError("an unchanged page changed the list");
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_FoldUnchangedPage)->Unit(benchmark::kMillisecond);

void BM_RebaseHistoryPage(benchmark::State &state)
{
    const ChatHistory held = benchHeld();
    const ChatHistory page = benchHistoryPage();
    for (auto _ : state) {
        ChatHistory merged = chronologicalChatMessages(rebaseHistoryPage(held, page));
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_RebaseHistoryPage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
