/*
 * Checks the parts behind a chat read that can be answered by the local store, the IM cloud or the
 * product server. A parameterised table feeds scripted answers to readWithFallback and compares
 * the source that hit, the diagnostic lines and the order in which readers were called. Separate
 * tests cover how a failure becomes one log line, when a 403 marks IM sync as degraded, and how
 * long the startup grace stays open. The last groups check how missing peer names are filled from
 * server rows without copying unchanged data, and which key identifies a conversation.
 */
#include "im/read/read_model_fallback.h"

#include "core/records/conversation_summary.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "im/read/nim_startup_grace.h"
#include "im/read/read_model_diagnostics.h"
#include "im/read/read_model_peer_names.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using FallbackRows = QList<ConversationSummary>;

// How a scripted source answers.
enum class FallbackAnswer { Rows, Empty, Fails, NotReady };

// Sets the three fields these tests depend on and leaves the rest at their defaults. Without a
// nickname argument the optional stays unset, which is a different input from an empty or blank
// string; the name tests use all of these forms.
ConversationSummary fallbackRow(qint64 id, const QString &accid, std::optional<QString> nickname = std::nullopt)
{
    ConversationSummary row;
    row.id = id;
    row.peer.accid = accid;
    row.peer.nickname = std::move(nickname);
    return row;
}

// Being a coroutine, it reports a scripted failure through the task, so the exception appears when
// the task is awaited and not while the reader is being called. Both parameters are taken by value
// and live in the coroutine frame.
QCoro::Task<FallbackRows> fallbackAnswerTask(FallbackAnswer answer, qint64 id)
{
    switch (answer) {
    case FallbackAnswer::Rows: co_return FallbackRows{fallbackRow(id, QStringLiteral("ov2"))};
    case FallbackAnswer::Empty: co_return FallbackRows{};
    case FallbackAnswer::Fails: throw StateError(QStringLiteral("NIM 本地超时 code=0 超过3s"));
    // This failure has the same type as the one above and differs from it in its text alone. The
    // choice between holding the read and moving on to the server therefore rests on the message.
    case FallbackAnswer::NotReady: throw StateError(QStringLiteral("code=190001 NIM SDK not initialized"));
    }
    // The cases above all return or throw, so this is reached only by a value outside the enum.
    co_return FallbackRows{};
}

// One row of the table: the requested source, the scripted answer of each reader, two option
// switches, and the expected result. The members are filled by position, so a new or moved member
// means changing the rows as well.
struct FallbackCase
{
    const char *name;
    OvixDataSource source;
    FallbackAnswer local, nim, core;
    bool graceOpen;
    bool degradeOnEmpty;
    std::optional<OvixDataSource> hit; // none: the read fails
    // Compared as a whole list, so an extra, missing or reordered line fails the case.
    QStringList lines;
    // The readers expected to run, in call order. A source absent from this list must not have
    // been contacted, which the hit alone could not show.
    QList<OvixDataSource> asked;
};

class ReadWithFallbackTable : public ::testing::TestWithParam<FallbackCase>
{
};

TEST_P(ReadWithFallbackTable, FollowsTheOrderAndNotes)
{
    const FallbackCase &c = GetParam();
    QList<OvixDataSource> asked;
    QStringList lines;
    DataSourceReaders<FallbackRows> readers;
    readers.local = [&] {
        // Recorded before the task is created, so a source that goes on to fail still counts as
        // asked.
        asked.append(OvixDataSource::Local);
        return fallbackAnswerTask(c.local, 1);
    };
    readers.nim = [&] {
        asked.append(OvixDataSource::Nim);
        return fallbackAnswerTask(c.nim, 2);
    };
    readers.core = [&] {
        asked.append(OvixDataSource::Core);
        return fallbackAnswerTask(c.core, 3);
    };
    ReadFallbackOptions options;
    options.degradeOnEmpty = c.degradeOnEmpty;
    // Stands for the startup grace: while it returns true, a not-ready IM side may keep the read
    // from going on to the server.
    options.holdCoreOnNotReady = [&] { return c.graceOpen; };
    const auto note = [&](const DataSourceNote &entry) { lines.append(entry.line); };
    const auto empty = [](const FallbackRows &rows) { return rows.isEmpty(); };

    std::optional<DataSourceHit<FallbackRows>> hit;
    std::exception_ptr failure;
    // Any exception is caught here because a failed read is an expected outcome for some rows, and
    // the lines and call order still have to be compared afterwards.
    try {
        hit = test::runTask(readWithFallback<FallbackRows>(note, empty, c.source, readers, options));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(hit.has_value(), c.hit.has_value()) << failureText(failure).toStdString();
    // The expectation above does not stop the test, so both optionals are checked before either is
    // dereferenced.
    if (hit && c.hit) {
        EXPECT_EQ(hit->source, *c.hit);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(asked, c.asked);
}

constexpr auto kFallbackAuto = OvixDataSource::Auto;
constexpr auto kFallbackLocal = OvixDataSource::Local;
constexpr auto kFallbackNim = OvixDataSource::Nim;
constexpr auto kFallbackCore = OvixDataSource::Core;
// This text and the next must match what fallbackAnswerTask throws, since the expected skip lines
// are built by appending them to a prefix.
const QString kFallbackTimeoutLine = QStringLiteral("NIM 本地超时 code=0 超过3s");
const QString kFallbackNotReadyLine = QStringLiteral("code=190001 NIM SDK not initialized");

// In Auto the order is local, nim, core. With the grace open, empty then not-ready ends in the
// pending line and core is not asked; timeout then not-ready does reach core, because one source
// failed for another reason. With the grace closed, empty then not-ready also reaches core. A
// first source that hits logs nothing, while a hit after a skip is logged. An explicit source is
// asked alone, and its empty answer counts as a hit even with degradeOnEmpty set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWithFallbackTable,
    ::testing::Values(
        FallbackCase{"AutoEmptyEverywhereEndsAtTheServer", kFallbackAuto, FallbackAnswer::Empty, FallbackAnswer::Empty,
                     FallbackAnswer::Empty, true, true, kFallbackCore,
                     {"data-source skip local: empty", "data-source skip nim: empty", "data-source hit core"},
                     {kFallbackLocal, kFallbackNim, kFallbackCore}},
        FallbackCase{"AutoLocalTimeoutThenCloudRows", kFallbackAuto, FallbackAnswer::Fails, FallbackAnswer::Rows,
                     FallbackAnswer::Rows, true, true, kFallbackNim,
                     {"data-source skip local: " + kFallbackTimeoutLine, "data-source hit nim"}, {kFallbackLocal, kFallbackNim}},
        FallbackCase{"AutoFirstSourceHitsWithoutLines", kFallbackAuto, FallbackAnswer::Rows, FallbackAnswer::Rows,
                     FallbackAnswer::Rows, true, true, kFallbackLocal, {}, {kFallbackLocal}},
        FallbackCase{"ExplicitCloudTakesAnEmptyAnswer", kFallbackNim, FallbackAnswer::Rows, FallbackAnswer::Empty,
                     FallbackAnswer::Rows, true, true, kFallbackNim, {}, {kFallbackNim}},
        FallbackCase{"ExplicitLocalFailureReachesTheCaller", kFallbackLocal, FallbackAnswer::Fails, FallbackAnswer::Rows,
                     FallbackAnswer::Rows, false, true, std::nullopt, {"data-source skip local: " + kFallbackTimeoutLine},
                     {kFallbackLocal}},
        FallbackCase{"NotReadyWithinTheGraceHolds", kFallbackAuto, FallbackAnswer::Empty, FallbackAnswer::NotReady,
                     FallbackAnswer::Rows, true, true, std::nullopt,
                     {"data-source skip local: empty", "data-source skip nim: " + kFallbackNotReadyLine,
                      "data-source pending: startup grace"},
                     {kFallbackLocal, kFallbackNim}},
        FallbackCase{"NotReadyTwiceWithinTheGraceHolds", kFallbackAuto, FallbackAnswer::NotReady, FallbackAnswer::NotReady,
                     FallbackAnswer::Rows, true, true, std::nullopt,
                     {"data-source skip local: " + kFallbackNotReadyLine, "data-source skip nim: " + kFallbackNotReadyLine,
                      "data-source pending: startup grace"},
                     {kFallbackLocal, kFallbackNim}},
        FallbackCase{"NotReadyAfterTheGraceGoesToTheServer", kFallbackAuto, FallbackAnswer::Empty, FallbackAnswer::NotReady,
                     FallbackAnswer::Rows, false, true, kFallbackCore,
                     {"data-source skip local: empty", "data-source skip nim: " + kFallbackNotReadyLine,
                      "data-source hit core"},
                     {kFallbackLocal, kFallbackNim, kFallbackCore}},
        FallbackCase{"AnOtherFailureFirstMeansNoHold", kFallbackAuto, FallbackAnswer::Fails, FallbackAnswer::NotReady,
                     FallbackAnswer::Rows, true, true, kFallbackCore,
                     {"data-source skip local: " + kFallbackTimeoutLine, "data-source skip nim: " + kFallbackNotReadyLine,
                      "data-source hit core"},
                     {kFallbackLocal, kFallbackNim, kFallbackCore}},
        FallbackCase{"ServerFailureIsFinal", kFallbackAuto, FallbackAnswer::Empty, FallbackAnswer::Empty,
                     FallbackAnswer::Fails, true, true, std::nullopt,
                     {"data-source skip local: empty", "data-source skip nim: empty",
                      "data-source skip core: " + kFallbackTimeoutLine},
                     {kFallbackLocal, kFallbackNim, kFallbackCore}},
        FallbackCase{"WithoutDegradingAnEmptyAnswerHits", kFallbackAuto, FallbackAnswer::Empty, FallbackAnswer::Rows,
                     FallbackAnswer::Rows, true, false, kFallbackLocal, {}, {kFallbackLocal}}),
    [](const ::testing::TestParamInfo<FallbackCase> &info) { return std::string(info.param.name); });

TEST(ReadWithFallback, HoldsWithNimStartupPendingAndFailsWithoutAReader)
{
    DataSourceReaders<FallbackRows> readers;
    readers.local = [] { return fallbackAnswerTask(FallbackAnswer::NotReady, 1); };
    readers.nim = [] { return fallbackAnswerTask(FallbackAnswer::NotReady, 2); };
    readers.core = [] { return fallbackAnswerTask(FallbackAnswer::Rows, 3); };
    ReadFallbackOptions options;
    options.holdCoreOnNotReady = [] { return true; };
    try {
        // Passing empty callbacks for the notes and for the emptiness test is allowed. Local and
        // nim both fail as not ready and the grace callback returns true, so the core reader,
        // which would have rows, must not decide the result.
        test::runTask(readWithFallback<FallbackRows>({}, {}, kFallbackAuto, readers, options));
        ADD_FAILURE() << "no hold";
    } catch (const NimStartupPending &pending) {
        EXPECT_EQ(failureText(pending), QStringLiteral("NimStartupPending"));
    }

    // With nim chosen explicitly and its reader unset, the read fails with an error naming that
    // source. The local and core readers are still set, yet neither takes over.
    readers.nim = nullptr;
    try {
        test::runTask(readWithFallback<FallbackRows>({}, {}, kFallbackNim, readers, options));
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("缺少数据源 nim"));
    }
}

TEST(ReadWithFallback, ClipsAFailureToOneMaskedLine)
{
    // The input mixes a double newline, runs of spaces and a token, followed by 500 filler
    // characters. Each run of whitespace should shrink to one space, and the token's value must be
    // gone from the result.
    QString text = QStringLiteral("NIM 历史 失败\n\n code=500   token=abc123 ");
    text += QString(500, QLatin1Char('x'));
    const QString clipped = clipFailure(std::make_exception_ptr(StateError(text)));
    // That is 180 characters of text plus the single ellipsis character.
    EXPECT_EQ(clipped.size(), 181);
    EXPECT_TRUE(clipped.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(clipped.startsWith(QStringLiteral("NIM 历史 失败 code=500 token=")));
    EXPECT_FALSE(clipped.contains(QStringLiteral("abc123")));
    EXPECT_FALSE(clipped.contains(QLatin1Char('\n')));
}

TEST(ReadModelDiagnostics, OnlyAnImSync403DegradesAndRepeatsAreDropped)
{
    QStringList written;
    ReadModelDiagnostics diagnostics([&](const QString &line) { written.append(line); });
    // The conversation id ends in 1403, so a plain search for 403 would match here although the
    // code is 500.
    const QString idLine = QStringLiteral("data-source skip nim: NIM 历史 失败 code=500 conv ov1|1|ov1403");
    const auto failure500 = std::make_exception_ptr(StateError(QStringLiteral("NIM 历史 失败 code=500 conv ov1|1|ov1403")));
    // The same note is sent twice and written once. With the local line and the core line below,
    // that makes the three written lines expected further down.
    diagnostics.note({idLine, kFallbackNim, failure500});
    diagnostics.note({idLine, kFallbackNim, failure500});
    diagnostics.noteLine(QStringLiteral("data-source skip local: NIM 本地超时 code=0 at 14:03"));
    // A product-server 403 says nothing about IM sync.
    diagnostics.note({QStringLiteral("data-source skip core: forbidden"), kFallbackCore,
                      std::make_exception_ptr(CoreException(403, QStringLiteral("forbidden")))});
    EXPECT_FALSE(diagnostics.nimSyncDegraded());
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(written.first(), idLine);

    // Here the code itself is 403 and the source is nim. Both matter: the 500 above carried 403
    // inside an id, and the earlier real 403 came from core.
    const auto failure403 = std::make_exception_ptr(StateError(QStringLiteral("NIM 会话列表 失败 code=403 off")));
    diagnostics.note({QStringLiteral("data-source skip nim: NIM 会话列表 失败 code=403 off"), kFallbackNim, failure403});
    EXPECT_TRUE(diagnostics.nimSyncDegraded());
    EXPECT_EQ(written.size(), 3); // the 403 note logs itself once
}

TEST(NimStartupGrace, OpensAtTheFirstArmForTenSeconds)
{
    test::ManualTime time;
    NimStartupGrace grace(time);
    EXPECT_FALSE(grace.open());
    // The thirty seconds before arming do not count. The window runs from the first arm and still
    // includes the ten-second mark; one microsecond later it is closed. Had the second arm
    // restarted it, the final check would find it open.
    time.advance(std::chrono::seconds(30));
    grace.arm();
    time.advance(std::chrono::seconds(10));
    grace.arm(); // armed once only
    EXPECT_TRUE(grace.open());
    time.advanceMicros(1);
    EXPECT_FALSE(grace.open());
}

TEST(FillPeerNamesFromCore, KeepsTheSameListWhenNothingChanges)
{
    // Nothing can be filled here: the first row has its own name, which wins over the server's,
    // and the second has no server row with its id.
    const FallbackRows rows{fallbackRow(1, QStringLiteral("ov100001"), QStringLiteral("阿花")),
                    fallbackRow(2, QStringLiteral("ov100002"))};
    const FallbackRows coreRows{fallbackRow(9, QStringLiteral("ov100003"), QStringLiteral("小三")),
                        fallbackRow(10, QStringLiteral("ov100001"), QStringLiteral("别名"))};
    const FallbackRows same = fillPeerNamesFromCore(coreRows, rows);
    // Equal data pointers mean both lists still share one buffer, so no copy was made. Comparing
    // values would not show that.
    EXPECT_EQ(same.constData(), rows.constData());
    EXPECT_EQ(fillPeerNamesFromCore({}, rows).constData(), rows.constData());
}

TEST(FillPeerNamesFromCore, FillsMissingNamesFromTheFirstUsableServerName)
{
    // A team row has no nickname and no accid, but it does not count as missing a peer name and
    // must come through unchanged.
    ConversationSummary team = fallbackRow(4, QString());
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral("t1");
    const FallbackRows rows{fallbackRow(1, QStringLiteral("OV100001"), QStringLiteral("ov100001")), // only the id
                    fallbackRow(2, QStringLiteral("ov100002"), QStringLiteral("  ")),
                    fallbackRow(3, QStringLiteral("ov100003"), QStringLiteral("自己取的")), team};
    // For ov100001 the first name merely repeats the id and is passed over, the second is trimmed
    // and used, and the third comes too late. The match ignores case, yet the filled row keeps its
    // own spelling OV100001.
    const FallbackRows coreRows{fallbackRow(7, QStringLiteral("ov100001"), QStringLiteral("ov100001")), // not usable
                        fallbackRow(8, QStringLiteral("ov100001"), QStringLiteral(" 阿一 ")),
                        fallbackRow(9, QStringLiteral("ov100001"), QStringLiteral("后来的")),
                        fallbackRow(10, QStringLiteral("ov100003"), QStringLiteral("服务器名"))};
    const FallbackRows filled = fillPeerNamesFromCore(coreRows, rows);
    ASSERT_EQ(filled.size(), 4);
    EXPECT_NE(filled.constData(), rows.constData());
    EXPECT_EQ(filled[0].peer.nickname, QStringLiteral("阿一"));
    EXPECT_EQ(filled[0].peer.accid, QStringLiteral("OV100001"));
    EXPECT_EQ(filled[0].id, 1);
    EXPECT_EQ(filled[1], rows[1]); // no server name for this peer
    EXPECT_EQ(filled[2], rows[2]); // its own name is usable
    EXPECT_EQ(filled[3], rows[3]);
    EXPECT_TRUE(conversationPeerNameMissing(rows[0]));
    EXPECT_FALSE(conversationPeerNameMissing(team));
}

TEST(FillPeerNamesFromCore, MatchesIdsIgnoringPaddingAndCaseAndSharesUnchangedRows)
{
    // An unset nickname and an empty one both count as missing. The second id has padding and a
    // non-ASCII capital, so matching it to the server's ärger needs trimming and case folding
    // beyond ASCII.
    const FallbackRows rows{fallbackRow(1, QStringLiteral("ov100002")), fallbackRow(2, QStringLiteral(" Ärger "), QString()),
                            fallbackRow(3, QStringLiteral("ov100004"), QStringLiteral("自己取的"))};
    const FallbackRows coreRows{fallbackRow(8, QStringLiteral("  OV100002 "), QStringLiteral("阿二")),
                                fallbackRow(9, QStringLiteral("ärger"), QStringLiteral("恼"))};
    const FallbackRows filled = fillPeerNamesFromCore(coreRows, rows);
    ASSERT_EQ(filled.size(), 3);
    EXPECT_EQ(filled[0].peer.nickname, QStringLiteral("阿二"));
    EXPECT_EQ(filled[1].peer.nickname, QStringLiteral("恼"));
    EXPECT_EQ(filled[2], rows[2]);

    const ConversationRows shared = shareConversationRows(rows);
    // The variant for shared rows must give the same values as the list version, while passing on
    // the pointer of a row it did not change.
    const ConversationRows sharedFilled = fillPeerNamesFromCoreRows(shareConversationRows(coreRows), shared);
    ASSERT_EQ(sharedFilled.size(), 3);
    EXPECT_EQ(conversationValues(sharedFilled), filled);
    EXPECT_EQ(sharedFilled[2].get(), shared[2].get()); // an unchanged row is the same object
}

TEST(ReadModelConversationKey, PrefersTheImIdEvenWhenEmpty)
{
    ConversationSummary row = fallbackRow(12, QStringLiteral("ov2"));
    EXPECT_EQ(readModelConversationKey(row), QStringLiteral("core:12"));
    // The optional now holds an empty string instead of being unset, so the key is that empty
    // string and not core:12. Testing the text for emptiness instead of the optional would change
    // this result.
    row.nimConversationId = QString();
    EXPECT_EQ(readModelConversationKey(row), QString());
    row.nimConversationId = QStringLiteral("ov1|1|ov2");
    EXPECT_EQ(readModelConversationKey(row), QStringLiteral("ov1|1|ov2"));
}

} // namespace
} // namespace orvane
