/*
 * Checks the phone moments code from its layout rules up to whole pages: grid and social line,
 * timeline, detail, compose, unread badge and comment sheet. The server tests register canned
 * replies, drive a state or page, and then look at both what it shows and which requests the
 * server counted. Cooldowns run on the fixture's hand-moved time, while delayed replies and
 * spinUntil use real time. Several tests let an answer come late, after a newer reload or after
 * the page is gone, so the order of calls and the length of the waits matter there.
 */
#include "../../desktop/moments/dsk_moments_fixture.h"

#include "core/transport/core_exception.h"
#include "phone/moments/moment_card_layout.h"
#include "phone/moments/moment_comment_sheet.h"
#include "phone/moments/moment_create_state.h"
#include "phone/moments/moment_detail_page.h"
#include "phone/moments/moment_detail_state.h"
#include "phone/moments/moments_timeline_model.h"
#include "phone/moments/moments_timeline_page.h"
#include "phone/moments/moments_timeline_state.h"
#include "social/moment_rules.h"
#include "social/moment_tile_cache.h"
#include "social/moments_comment_badge.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/theme/app_colors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QSet>
#include <QtEndian>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Twelve pictures are cut to nine tiles, four make a square of two by two, and five fill one row
// of three and part of a second.
TEST(PhoneMomentsGrid, LaysOutNineAtMostInRowsOfThreeOrTwo)
{
    struct Case
    {
        int count;
        int tiles;
        int perRow;
        int rows;
    };
    for (const Case &c : {Case{12, 9, 3, 3}, Case{4, 4, 2, 2}, Case{5, 5, 3, 2}, Case{1, 1, 1, 1}}) {
        const MomentMediaGrid grid = momentMediaGrid(c.count, 304);
        EXPECT_EQ(grid.tiles.size(), c.tiles) << c.count;
        EXPECT_EQ(grid.perRow, c.perRow) << c.count;
        QSet<int> tops;
        // Tiles of one row share their top edge, so the number of distinct tops is the number of
        // rows.
        for (const QRect &tile : grid.tiles)
            tops.insert(tile.top());
        EXPECT_EQ(tops.size(), c.rows) << c.count;
    }
    // A single picture takes the full width at a height of 200. With three in a row, two gaps of 4
    // come off the width: (304 - 8) / 3 = 98 in whole pixels, so the second tile starts at 98 + 4
    // = 102.
    EXPECT_EQ(momentMediaGrid(1, 304).tiles.at(0), QRect(0, 0, 304, 200));
    EXPECT_EQ(momentMediaGrid(5, 304).tiles.at(1).left(), (304 - 2 * 4) / 3 + 4);
}

TEST(PhoneMomentsSocial, ShowsTwoCommentsAndTheAllCommentsButton)
{
    MomentItem moment;
    moment.commentCount = 3;
    // The author's name is only spaces, so the line must fall back to 用户 rather than show a blank.
    for (int i = 0; i < 3; ++i)
        moment.latestComments.append({i, QStringLiteral("评论%1").arg(i), {QStringLiteral("a"), QStringLiteral("  ")}, 0});
    const MomentFeedSocial social = momentFeedSocial(moment);
    ASSERT_EQ(social.comments.size(), 2);
    EXPECT_EQ(social.comments.at(0).name, QStringLiteral("用户"));
    EXPECT_EQ(social.moreLabel, QStringLiteral("查看全部 3 条评论"));
    EXPECT_FALSE(social.likeLine);

    // With two comments counted and both shown, there is nothing further to open, so the button
    // text must be empty.
    moment.latestComments = moment.latestComments.mid(0, 2);
    moment.commentCount = 2;
    EXPECT_TRUE(momentFeedSocial(moment).moreLabel.isEmpty());
    EXPECT_TRUE(momentFeedSocial(MomentItem{}).empty());
}

class PhoneMomentsTimeline : public ::testing::Test
{
protected:
    MomentsServer env;
};

// The event loop does not run between the two taps, so the second finds the first still pending.
// It is dropped, not kept as a later unlike: the end state is one like, by me, after one POST.
TEST_F(PhoneMomentsTimeline, TwoQuickLikeTapsSendOneRequest)
{
    env.server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    env.server.on(QStringLiteral("POST /api/v1/moments/1/likes"), FakeReply::ok(momentJson(1)));
    MomentsTimelineState state(env.core, env.board.session, MomentsTimelineScope::friends);
    runTask(state.reload());
    state.toggleLike(1);
    state.toggleLike(1);
    // The counts are read only once the request is over, when no further change from the first tap
    // is due.
    ASSERT_TRUE(spinUntil([&] { return !state.likePending(1); }));
    EXPECT_EQ(env.server.count(QStringLiteral("POST /api/v1/moments/1/likes")), 1);
    EXPECT_EQ(state.items().at(0).likeCount, 1);
    EXPECT_TRUE(state.items().at(0).likedByMe);
}

// A page without a cursor is the last one. Both ways to more rows, the scroll and the direct call,
// must then leave the request count at the one from reload().
TEST_F(PhoneMomentsTimeline, NoCursorMeansNoTrailingRowAndNoMoreLoads)
{
    env.server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    MomentsTimelineState state(env.core, env.board.session, MomentsTimelineScope::own);
    MomentsTimelineModel model(&state);
    runTask(state.reload());
    EXPECT_EQ(model.rowCount(), 2); // cover and one card
    state.onScroll(100, 100);
    runTask(state.loadMore());
    EXPECT_EQ(env.server.count(kTimelineRoute), 1);
}

// A reload replaces the list while an older loadMore() is still waiting for its answer. That
// answer belongs to the old list and must be dropped when it comes.
TEST_F(PhoneMomentsTimeline, APullDuringPagingLeavesNoDuplicates)
{
    // The old list's second page repeats moment 2 under the old cursor, and comes late.
    FakeReply slowSecond = momentsPage({momentJson(2), momentJson(3)});
    slowSecond.delay = std::chrono::milliseconds(300);
    // Requests with a cursor get the delayed page; requests without one get moments 1 and 2 at
    // once, with cursor 2 for the next page.
    env.server.on(kTimelineRoute, [&](const RecordedRequest &request) {
        if (request.query.hasQueryItem(QStringLiteral("cursor")))
            return slowSecond;
        return momentsPage({momentJson(1), momentJson(2)}, 2);
    });
    MomentsTimelineState state(env.core, env.board.session, MomentsTimelineScope::friends);
    runTask(state.reload());
    // The task is kept but not waited for, so the reload on the next line overtakes it.
    auto more = state.loadMore();
    runTask(state.reload());
    // The three requests are the first load, the page under the old cursor and the reload.
    ASSERT_TRUE(spinUntil([&] { return env.server.count(kTimelineRoute) == 3; }));
    // 500 ms is longer than the 300 ms delay, so the late page has had its chance to do harm
    // before the list is checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    QSet<qint64> seen;
    for (const MomentItem &item : state.items())
        seen.insert(item.id);
    // Appending the late page would give 1, 2, 2, 3: four items but three ids. The size of 2 asks
    // for more than no repeats, since merging in moment 3 alone would also fail.
    EXPECT_EQ(state.items().size(), seen.size());
    EXPECT_EQ(state.items().size(), 2);
    // The overtaken load must still finish, or whoever waits for it would hang.
    EXPECT_TRUE(more.isReady());
}

// The model is built before the load, so it has to follow the state's changes. Cover and two cards
// make three rows; taking out moment 1 leaves two, with still only one request sent.
TEST_F(PhoneMomentsTimeline, ADeletedMomentLeavesWithoutAReload)
{
    env.server.on(kTimelineRoute, momentsPage({momentJson(1), momentJson(2)}));
    MomentsTimelineState state(env.core, env.board.session, MomentsTimelineScope::friends);
    MomentsTimelineModel model(&state);
    runTask(state.reload());
    state.removeMoment(1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(state.items().at(0).id, 2);
    EXPECT_EQ(env.server.count(kTimelineRoute), 1);
}

// The page goes out of scope while its first load is under way. There is no expectation after
// that: the test passes if the late answer touches nothing that went with the page.
TEST_F(PhoneMomentsTimeline, DestroyedMidLoadDropsTheAnswer)
{
    FakeReply slow = momentsPage({momentJson(1)});
    slow.delay = std::chrono::milliseconds(200);
    env.server.on(kTimelineRoute, slow);
    {
        MomentsPageArgs args;
        args.client = env.core;
        args.account = env.board.session;
        args.theme = ovixBuildTheme(SkinPalette::snow());
        args.markSeen = [] {};
        MomentsTimelinePage page(args, MomentsTimelineScope::friends);
        EXPECT_EQ(page.bodyKey(), QStringLiteral("momentsSkeleton"));
    }
    spinUntil([&] { return env.server.count(kTimelineRoute) == 1; });
    // Longer than the 200 ms delay, so the answer falls due while the test is still running.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
}

class PhoneMomentDetail : public ::testing::Test
{
protected:
    MomentsServer env;
};

// A refused comment starts a countdown of ten seconds, during which the field is locked but keeps
// its text for another try. Timers and clock both come from env.time, so the countdown moves only
// when the test advances it.
TEST_F(PhoneMomentDetail, AFailedSendCountsDownWithTheFieldDisabled)
{
    env.server.on(QStringLiteral("GET /api/v1/moments/7"), FakeReply::ok(momentJson(7)));
    env.server.on(QStringLiteral("GET /api/v1/moments/7/comments"), momentsPage({}));
    env.server.on(QStringLiteral("POST /api/v1/moments/7/comments"), momentsFail(500));
    MomentsPageArgs args;
    args.client = env.core;
    args.account = env.board.session;
    args.theme = ovixBuildTheme(SkinPalette::snow());
    args.timers = &env.time;
    args.clock = &env.time;
    MomentDetailPage page(args, 7, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return page.bodyKey() == QStringLiteral("momentDetailBody"); }));
    page.field()->setPlainText(QStringLiteral("好看"));
    page.submit();
    ASSERT_TRUE(spinUntil([&] { return page.state()->cooldown() == 10; }));
    EXPECT_EQ(page.sendButton()->text(), QStringLiteral("10 秒"));
    EXPECT_FALSE(page.field()->isEnabled());
    EXPECT_EQ(page.field()->toPlainText(), QStringLiteral("好看"));
    // One second at a time, and the label is read straight after each step. The tenth step goes
    // from 1 秒 back to 发送, so a zero is never shown.
    for (int left = 9; left >= 1; --left) {
        env.time.advance(std::chrono::seconds(1));
        EXPECT_EQ(page.sendButton()->text(), QString::number(left) + QStringLiteral(" 秒"));
    }
    env.time.advance(std::chrono::seconds(1));
    EXPECT_EQ(page.sendButton()->text(), QStringLiteral("发送"));
    EXPECT_TRUE(page.field()->isEnabled());
}

// The moment and its comments are a pull-to-refresh list: a pull let go past its arm distance
// reads them again, the spinner turning until they are there, and F5 does the same.
TEST_F(PhoneMomentDetail, APullOrF5ReadsTheMomentAndItsCommentsAgain)
{
    int comments = 0;
    env.server.on(QStringLiteral("GET /api/v1/moments/7"), FakeReply::ok(momentJson(7)));
    env.server.on(QStringLiteral("GET /api/v1/moments/7/comments"), [&](const RecordedRequest &) {
        ++comments;
        // Only the first read is empty; later reads bring one comment, so the list itself shows
        // that a second read reached the page.
        return momentsPage(comments == 1 ? QList<QByteArray>{} : QList<QByteArray>{momentCommentJson(1, "u2", "新评论")});
    });
    MomentsPageArgs args;
    args.client = env.core;
    args.account = env.board.session;
    args.theme = ovixBuildTheme(SkinPalette::snow());
    args.timers = &env.time;
    args.clock = &env.time;
    auto page = std::make_unique<MomentDetailPage>(args, 7, std::nullopt);
    page->resize(420, 760);
    page->show();
    // Waits for the first comment read as well as the body, so that the reads counted later can be
    // put down to the pull and to F5.
    ASSERT_TRUE(spinUntil([&] { return page->bodyKey() == QStringLiteral("momentDetailBody") && comments == 1; }));
    OvixPullRefresh *pull = page->pullRefresh();
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(pull->objectName(), QStringLiteral("momentDetailPullRefresh"));
    EXPECT_TRUE(pull->isVisible());
    EXPECT_TRUE(pull->isAncestorOf(page->scrollArea()));

    // The signals stand in for a finger: a pull 10 past the arm distance, then the release that
    // starts the refresh. The refreshing state must be set by the time the release returns.
    Q_EMIT pull->physics()->pulled(PullRefreshState::kArmDistance + 10);
    Q_EMIT pull->physics()->released();
    EXPECT_TRUE(pull->state().refreshing());
    ASSERT_TRUE(spinUntil([&] { return !pull->state().refreshing(); }));
    EXPECT_EQ(comments, 2);
    EXPECT_EQ(page->state()->comments().size(), 1);
    EXPECT_EQ(page->pullRefresh(), pull) << "the list outlives its redraws";

    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_F5);
    // Looks at the counter too, because the spinner alone is already at rest before the key press
    // has any effect.
    ASSERT_TRUE(spinUntil([&] { return comments == 3 && !pull->state().refreshing(); }));
    // The contents drawn before go with the page; the client they held is free again.
    page.reset();
    // deleteLater() only posts an event. Sending those events here, for any receiver, runs the
    // deletions now and not after the fixture's client has been torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The moment claims one comment while the list has two. Deleting both takes the count from 1 to 0
// and then holds it there, where plain subtraction would end at -1.
TEST_F(PhoneMomentDetail, TheAuthorMayDeleteEveryCommentAndTheCountStopsAtZero)
{
    env.server.on(QStringLiteral("GET /api/v1/moments/7"),
                  FakeReply::ok(momentJson(7, "me", R"(,"comment_count":1)")));
    env.server.on(QStringLiteral("GET /api/v1/moments/7/comments"),
                  momentsPage({momentCommentJson(1, "u2", "好"), momentCommentJson(2, "u3", "棒")}));
    env.server.on(QStringLiteral("DELETE /api/v1/moments/7/comments/1"), FakeReply::ok());
    env.server.on(QStringLiteral("DELETE /api/v1/moments/7/comments/2"), FakeReply::ok());
    MomentDetailState state(env.core, env.board.session, 7, std::nullopt, env.time);
    state.setConfirmDeleteComment([]() -> QCoro::Task<bool> { co_return true; });
    runTask(state.reload());
    ASSERT_TRUE(state.isAuthor());
    for (const MomentCommentItem &comment : state.comments())
        EXPECT_TRUE(state.canDeleteComment(comment));
    runTask(state.deleteComment(state.comments().at(0)));
    // Index 0 again: the first deletion moved the second comment to the front.
    runTask(state.deleteComment(state.comments().at(0)));
    EXPECT_TRUE(state.comments().isEmpty());
    EXPECT_EQ(state.moment()->commentCount, 0);
}

// The comment list keeps the same rule as the timeline: a page asked for before a reload is
// dropped when it comes after it. Joining it on would give 1, 2, 2, 3 instead of 1, 2.
TEST_F(PhoneMomentDetail, APullDuringCommentPagingLeavesNoDuplicates)
{
    env.server.on(QStringLiteral("GET /api/v1/moments/7"), FakeReply::ok(momentJson(7)));
    // The old list's second page repeats comment 2 under the old cursor, and comes late.
    FakeReply slowSecond = momentsPage({momentCommentJson(2, "u2", "二"), momentCommentJson(3, "u2", "三")});
    slowSecond.delay = std::chrono::milliseconds(300);
    env.server.on(QStringLiteral("GET /api/v1/moments/7/comments"), [&](const RecordedRequest &request) {
        if (request.query.hasQueryItem(QStringLiteral("cursor")))
            return slowSecond;
        return momentsPage({momentCommentJson(1, "u2", "一"), momentCommentJson(2, "u2", "二")}, 2);
    });
    MomentDetailState state(env.core, env.board.session, 7, std::nullopt, env.time);
    runTask(state.reload());
    auto more = state.loadMoreComments();
    runTask(state.reload());
    // Outlasts the 300 ms delay, so the late page is in before the list is read.
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_EQ(state.comments().size(), 2);
    EXPECT_EQ(state.comments().at(1).id, 2);
    EXPECT_TRUE(more.isReady());
}

// A 404 is shown in the page's own words; the server's "not found" does not reach the user.
TEST_F(PhoneMomentDetail, AMomentGoneOnTheServerReadsNotFound)
{
    env.server.on(QStringLiteral("GET /api/v1/moments/7"), momentsFail(404, "not found"));
    MomentDetailState state(env.core, env.board.session, 7, std::nullopt, env.time);
    runTask(state.reload());
    EXPECT_EQ(state.error(), QStringLiteral("动态不存在或无权查看"));
}

class PhoneMomentCreate : public ::testing::Test
{
protected:
    // Stands in for the phone's picker and compressor. Each pick takes the next file, and an empty
    // queue answers nullopt, meaning no file was chosen. compress hands back bytes and name
    // untouched, so the tests can find a file again by its name.
    MomentCreateServices services(QList<PickedLocalFile> files)
    {
        MomentCreateServices out;
        auto queue = std::make_shared<QList<PickedLocalFile>>(std::move(files));
        out.pick = [queue]() -> QCoro::Task<std::optional<PickedLocalFile>> {
            if (queue->isEmpty())
                co_return std::nullopt;
            co_return queue->takeFirst();
        };
        out.compress = [](QByteArray bytes, QString name) -> QCoro::Task<std::pair<QByteArray, QString>> {
            co_return std::pair<QByteArray, QString>(bytes, name);
        };
        out.uploader = env.uploader;
        out.clock = &env.time;
        return out;
    }
    // The content is just a run of the letter x, enough here because nothing in these services
    // decodes it.
    static PickedLocalFile file(const QString &name, qsizetype size = 16)
    {
        return PickedLocalFile{name, QString(), 0, QByteArray(size, 'x'), std::nullopt};
    }

    MomentsServer env;
};

// Text made only of spaces counts as none: the key is left out of the body instead of being sent
// empty. The file keeps its name, upper-case ending included.
TEST_F(PhoneMomentCreate, ImagesWithoutTextSendNoTextKey)
{
    env.server.on(QStringLiteral("POST /api/v1/moments"), FakeReply::ok(momentJson(9, "me")));
    MomentCreateState state(env.core, env.board.session, services({file(QStringLiteral("a.JPEG"))}), env.time);
    runTask(state.pickImage());
    ASSERT_EQ(state.images().size(), 1);
    EXPECT_TRUE(env.uploader->calls.at(0).key.startsWith(QStringLiteral("moment-")));
    runTask(state.submit(QStringLiteral("   ")));
    const QByteArray body = env.server.last().body;
    EXPECT_FALSE(body.contains("\"text\"")) << body.toStdString();
    EXPECT_TRUE(body.contains("a.JPEG"));
}

TEST_F(PhoneMomentCreate, ServerRefusalsReadThePageTexts)
{
    struct Case
    {
        int status;
        QString text;
    };
    for (const Case &c : {Case{413, QStringLiteral("图片不能超过 10MB")},
                          Case{415, QStringLiteral("不支持的图片类型（jpg/png/webp/gif）")},
                          Case{429, QStringLiteral("请求过于频繁，请稍后再试。token=[redacted]")}}) {
        env.server.on(QStringLiteral("POST /api/v1/moments"), momentsFail(c.status, "token=abc"));
        // A new state for each status, because a refusal leaves a ten-second cooldown that would
        // carry over into the next round.
        MomentCreateState state(env.core, env.board.session, services({}), env.time);
        runTask(state.submit(QStringLiteral("你好")));
        ASSERT_TRUE(state.error());
        // The server's message carries token=abc. For 429 the check is on the secret alone: abc
        // must not be in the text shown.
        if (c.status == 429)
            EXPECT_FALSE(state.error()->contains(QStringLiteral("abc"))) << state.error()->toStdString();
        else
            EXPECT_EQ(*state.error(), c.text);
        EXPECT_EQ(state.cooldown(), 10);
    }
}

// a.png goes up and b.png fails, so one image stays. The cooldown then locks adding and removing
// alike: the first removeMedia(0) does nothing, and the same call works once ten seconds have
// passed.
TEST_F(PhoneMomentCreate, AnUploadFailureLocksAddAndRemoveForTenSeconds)
{
    env.uploader->failing = {QStringLiteral("b.png")};
    MomentCreateState state(env.core, env.board.session,
                            services({file(QStringLiteral("a.png")), file(QStringLiteral("b.png"))}), env.time);
    runTask(state.pickImage());
    runTask(state.pickImage());
    EXPECT_EQ(state.error(), QStringLiteral("上传失败，请重试"));
    EXPECT_EQ(state.submitLabel(), QStringLiteral("请 10 秒后再试"));
    EXPECT_FALSE(state.canAdd());
    state.removeMedia(0);
    EXPECT_EQ(state.images().size(), 1);
    env.time.advance(std::chrono::seconds(10));
    EXPECT_TRUE(state.canAdd());
    state.removeMedia(0);
    EXPECT_TRUE(state.images().isEmpty());
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

TEST(PhoneMomentsBadge, OpeningTheFeedTakesTheBadgeToZero)
{
    MomentsServer env;
    env.server.on(QStringLiteral("GET /api/v1/moments/unread"), FakeReply::ok(R"({"comments":3})"));
    env.server.on(QStringLiteral("POST /api/v1/moments/unread/clear"), FakeReply::ok());
    env.server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    // The badge is one object for the whole process, so what is bound here would outlast the test.
    // The unbind() at the end lets go of the client and time that belong to the local env.
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
    badge.bind(env.core, QStringLiteral("tok"), env.time);
    ASSERT_TRUE(spinUntil([&] { return badge.count() == 3; }));
    {
        // markSeen is left unset, where other timeline tests put in an empty function, so the
        // page's default way of clearing the badge is what runs.
        MomentsPageArgs args;
        args.client = env.core;
        args.account = env.board.session;
        args.theme = ovixBuildTheme(SkinPalette::snow());
        MomentsTimelinePage page(args, MomentsTimelineScope::friends);
        page.resize(420, 860);
        page.show();
        EXPECT_TRUE(spinUntil([&] { return badge.count() == 0; }));
        // The local count reaching zero is not enough; the server must be told as well, and just
        // once.
        EXPECT_TRUE(spinUntil([&] { return env.server.count(QStringLiteral("POST /api/v1/moments/unread/clear")) == 1; }));
    }
    badge.unbind();
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// Collects the texts of every toast under the window, since an earlier one may still be up when
// the next appears. The cast relies on the object name being given to OvixToast widgets alone.
QStringList sheetToasts(QWidget &window)
{
    QStringList out;
    for (QWidget *widget : window.findChildren<QWidget *>(QStringLiteral("ovix-toast")))
        out.append(static_cast<OvixToast *>(widget)->text());
    return out;
}

// One sheet goes through three tries: blank text, a send that fails, and a send that works. Its
// task must stay open through the first two and end with the created comment on the third.
TEST(PhoneMomentCommentSheet, BlankTextSendsNothingAndAFailureKeepsTheSheetOpen)
{
    QWidget window;
    window.resize(420, 860);
    window.show();
    const OvixTheme theme = ovixBuildTheme(SkinPalette::snow());
    int calls = 0;
    auto sheet = showMomentCommentSheet(
        &window, theme, [](std::exception_ptr) { return QStringLiteral("发送失败"); },
        [&calls](QString text) -> QCoro::Task<MomentCommentItem> {
            // The first call fails and later ones answer with the text they were given, so the
            // result shows exactly what the sheet passed on.
            if (++calls == 1)
                throw CoreException(500, QStringLiteral("boom"));
            co_return MomentCommentItem{9, text, {QStringLiteral("me"), std::nullopt}, 0};
        });
    OvixButton *send = nullptr;
    // The assignment inside the condition is meant: the wait ends once the button exists, and send
    // then points to it.
    ASSERT_TRUE(spinUntil([&] { return (send = window.findChild<OvixButton *>(QStringLiteral("momentCommentSheetSend"))); }));
    auto *field = window.findChild<QPlainTextEdit *>(QStringLiteral("momentCommentSheetField"));
    ASSERT_TRUE(field);

    field->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return sheetToasts(window).contains(QStringLiteral("请输入评论内容")); }));
    EXPECT_EQ(calls, 0);

    field->setPlainText(QStringLiteral(" 好看 "));
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sheetToasts(window).contains(QStringLiteral("发送失败")); }));
    // After a failure the sheet is ready for another try, with the typed text as it was, outer
    // spaces included.
    EXPECT_FALSE(sheet.isReady());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(send->takesInput());
    EXPECT_EQ(field->toPlainText(), QStringLiteral(" 好看 "));

    // The same text is sent again without typing. The field still holds the spaces, but the
    // created comment reads 好看, so trimming is done on the way to the callback.
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sheet.isReady(); }));
    const std::optional<MomentCommentItem> created = runTask(std::move(sheet));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->text, QStringLiteral("好看"));
}

// The detail page's form of the timeline test above: the moment is held back 200 ms while the
// comments can come at once, and the page is destroyed before the event loop gets to deliver
// either.
TEST(PhoneMomentDetailLife, DestroyedMidLoadDropsTheAnswers)
{
    MomentsServer env;
    FakeReply slow = FakeReply::ok(momentJson(7));
    slow.delay = std::chrono::milliseconds(200);
    env.server.on(QStringLiteral("GET /api/v1/moments/7"), slow);
    env.server.on(QStringLiteral("GET /api/v1/moments/7/comments"), momentsPage({}));
    {
        MomentsPageArgs args;
        args.client = env.core;
        args.account = env.board.session;
        args.theme = ovixBuildTheme(SkinPalette::snow());
        args.timers = &env.time;
        MomentDetailPage page(args, 7, std::nullopt);
        EXPECT_EQ(page.bodyKey(), QStringLiteral("momentDetailLoading"));
    }
    spinUntil([&] { return env.server.count(QStringLiteral("GET /api/v1/moments/7")) == 1; });
    // Keeps the event loop running past the delay, so a late answer would reach a destroyed page
    // here if it were not dropped.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
}

} // namespace
} // namespace orvane::test
