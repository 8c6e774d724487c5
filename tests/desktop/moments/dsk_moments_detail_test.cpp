/*
 * Tests the detail view of a single moment, first through its state and finally through the pane
 * with real key events. The inputs carry the board, an optional copy from the feed and callbacks
 * for patches, deletion and confirmation; the fixture records what each callback receives. Loads,
 * comments, likes and deletions go to the loopback server, and the tests compare the state's
 * moment with what was handed back to the feed. Whether a feed copy was given decides how a failed
 * load is reported.
 */
#include "ui/theme/app_colors.h"
#include "desktop/panes/moments/dsk_moment_detail_pane.h"
#include "desktop/panes/moments/dsk_moment_detail_state.h"
#include "dsk_moments_fixture.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kDetailMomentRoute = QStringLiteral("GET /api/v1/moments/5");
const QString kDetailCommentsRoute = QStringLiteral("GET /api/v1/moments/5/comments");
const QString kDetailCreateRoute = QStringLiteral("POST /api/v1/moments/5/comments");

// One moment's detail; what it hands to the feed is kept.
class MomentDetailTest : public ::testing::Test, public MomentsServer
{
protected:
    // Builds inputs for moment 5, the id the routes above are written for. Without an initial
    // moment the state starts with nothing to show until it has loaded.
    DskMomentDetailInputs inputs(std::optional<MomentItem> initial = std::nullopt)
    {
        DskMomentDetailInputs in;
        in.board = board;
        in.momentId = 5;
        in.initial = std::move(initial);
        in.viewerName = QStringLiteral("我");
        in.patch = [this](const MomentItem &moment) { patches.append(moment); };
        in.deleted = [this](qint64 id) { deleted.append(id); };
        // Agrees to every question and keeps its key, so a test can tell which dialogs were asked
        // for and which were not.
        in.confirm = [this](QString dialogKey, QString, QString, QString) -> QCoro::Task<bool> {
            asked.append(dialogKey);
            co_return true;
        };
        return in;
    }

    // Message is connected right after construction, before a test starts any work, so no later
    // text is missed. The lambda uses the fixture, which outlives the states because they are
    // locals of the tests.
    std::unique_ptr<DskMomentDetailState> makeState(std::optional<MomentItem> initial = std::nullopt)
    {
        auto state = std::make_unique<DskMomentDetailState>(inputs(std::move(initial)));
        QObject::connect(state.get(), &DskMomentDetailState::message,
                         [this](const QString &text) { messages.append(text); });
        return state;
    }

    // The moment as the feed would hand it over. Its count of 7 is the base for the comment test,
    // and its author is the viewer.
    static MomentItem feedCopy()
    {
        MomentItem moment;
        moment.id = 5;
        moment.author.accid = QStringLiteral("me");
        moment.commentCount = 7;
        return moment;
    }

    QList<MomentItem> patches;
    QList<qint64> deleted;
    QStringList asked;
    QStringList messages;
};

TEST_F(MomentDetailTest, LoadsTheMomentThenItsCommentsAndTitlesThem)
{
    // The total of 9 differs from the two comments on the page, so the title below can only come
    // from the moment's own count and not from the list's length.
    server.on(kDetailMomentRoute, FakeReply::ok(momentJson(5, "u2", R"(,"comment_count":9)")));
    server.on(kDetailCommentsRoute, momentsPage({momentCommentJson(1, "me", "好"), momentCommentJson(2, "u3", "棒")}, 2));
    auto state = makeState();
    // A state without a copy is loading from the start, before reload() is called, and its title
    // shows no number yet.
    EXPECT_TRUE(state->loading());
    EXPECT_EQ(state->commentsTitle(), QStringLiteral("评论"));
    runTask(state->reload());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->comments().size(), 2);
    EXPECT_EQ(state->commentsTitle(), QStringLiteral("评论 (9)"));
    EXPECT_TRUE(state->ownsComment(state->comments().at(0)));
    EXPECT_FALSE(state->ownsComment(state->comments().at(1)));
    EXPECT_FALSE(state->isAuthor());
    EXPECT_EQ(state->nextCursor(), 2);
}

TEST_F(MomentDetailTest, AFailedLoadIsAnErrorViewWithoutACopyAndAMessageWithOne)
{
    server.on(kDetailMomentRoute, momentsFail(404));
    // With nothing to show, the failure takes over the view and no message is emitted; with a
    // copy, below, it is the other way round.
    auto bare = makeState();
    runTask(bare->reload());
    EXPECT_EQ(bare->errorText(), QStringLiteral("动态不存在或无权查看"));
    EXPECT_TRUE(messages.isEmpty());

    auto held = makeState(feedCopy());
    runTask(held->reload());
    EXPECT_FALSE(held->errorText());
    EXPECT_EQ(held->moment(), feedCopy()) << "the feed's copy stays";
    EXPECT_EQ(messages, QStringList{QStringLiteral("动态不存在或无权查看")});
}

TEST_F(MomentDetailTest, CommentsAreRefusedWhenBlankOrLongAndPatchTheFeedWhenSent)
{
    server.on(kDetailCreateRoute, FakeReply::ok(momentCommentJson(30, "me", "新评论")));
    auto state = makeState(feedCopy());
    EXPECT_FALSE(runTask(state->submit(QStringLiteral("   "))));
    // Padded with spaces that do not count: 501 characters remain after trimming, one over the
    // limit.
    EXPECT_FALSE(runTask(state->submit(QStringLiteral(" ") + QString(501, u'字') + QStringLiteral(" "))));
    EXPECT_EQ(messages, (QStringList{DskMomentDetailState::kEmptyComment, DskMomentDetailState::kLongComment}));
    EXPECT_EQ(server.count(kDetailCreateRoute), 0);

    // 502 characters as typed but 500 after trimming, so it is accepted, and the body below
    // carries no spaces.
    EXPECT_TRUE(runTask(state->submit(QStringLiteral("  ") + QString(500, u'字'))));
    EXPECT_EQ(server.last().body, QByteArray(R"({"text":")") + QString(500, u'字').toUtf8() + "\"}");
    ASSERT_EQ(state->comments().size(), 1);
    EXPECT_EQ(state->comments().at(0).id, 30);
    ASSERT_EQ(patches.size(), 1);
    // The copy's 7 plus the new comment. The count is raised locally, without loading the moment
    // again, and the comment is also put first among the latest ones.
    EXPECT_EQ(patches.at(0).commentCount, 8);
    EXPECT_EQ(patches.at(0).latestComments.at(0).id, 30);
}

TEST_F(MomentDetailTest, AFailedLikeRestoresTheMomentInTheFeedToo)
{
    server.on(QStringLiteral("POST /api/v1/moments/5/likes"), momentsFail(500));
    auto state = makeState(feedCopy());
    runTask(state->toggleLike());
    // Two patches: the like shown before the server answered, then the moment as it was. Without
    // the second, the feed would keep a like that the server refused.
    ASSERT_EQ(patches.size(), 2);
    EXPECT_TRUE(patches.at(0).likedByMe);
    EXPECT_EQ(patches.at(1), feedCopy());
    EXPECT_EQ(state->moment(), feedCopy());
    EXPECT_EQ(messages, QStringList{DskMomentDetailState::kLikeFailed});
}

TEST_F(MomentDetailTest, DeletesOwnCommentsAndTheOwnMomentAfterAsking)
{
    // Comment 1 is in the moment's latest comments as well as on the comments page, so deleting it
    // has to clear both places.
    server.on(kDetailMomentRoute, FakeReply::ok(momentJson(5, "me", R"(,"comment_count":2,"latest_comments":[)"
                                                             + momentCommentJson(1, "me", "a") + "]")));
    server.on(kDetailCommentsRoute, momentsPage({momentCommentJson(1, "me", "a"), momentCommentJson(2, "u3", "b")}));
    server.on(QStringLiteral("DELETE /api/v1/moments/5/comments/1"), FakeReply::ok());
    server.on(QStringLiteral("DELETE /api/v1/moments/5"), FakeReply::ok());
    auto state = makeState();
    runTask(state->reload());
    // The viewer wrote the moment, yet that gives no right to another person's comment.
    runTask(state->deleteComment(state->comments().at(1))); // not the viewer's: nothing
    runTask(state->deleteComment(state->comments().at(0)));
    // A single entry shows that the refused deletion above did not even open the dialog.
    EXPECT_EQ(asked, QStringList{QStringLiteral("dsk-moment-comment-delete-dialog")});
    ASSERT_EQ(state->comments().size(), 1);
    EXPECT_EQ(state->moment()->commentCount, 1);
    EXPECT_TRUE(state->moment()->latestComments.isEmpty());
    // The feed receives the same moment that the detail now holds, with 2 - 1 = 1 comment.
    EXPECT_EQ(patches.last(), *state->moment());

    ASSERT_TRUE(state->isAuthor());
    runTask(state->deleteMoment());
    EXPECT_EQ(asked.last(), QStringLiteral("dsk-moment-delete-dialog"));
    // The feed is told the id, so it can drop the card itself.
    EXPECT_EQ(deleted, QList<qint64>{5});
}

TEST_F(MomentDetailTest, TheSendChordSendsAndAnEmptyFieldSendsNothing)
{
    server.on(kDetailMomentRoute, FakeReply::ok(momentJson(5)));
    server.on(kDetailCommentsRoute, momentsPage({}));
    server.on(kDetailCreateRoute, FakeReply::ok(momentCommentJson(31, "me", "hi")));
    DskMomentDetailPane pane(SkinPalette::snow(), inputs(feedCopy()), true);
    pane.resize(520, 640);
    pane.show();
    // The pane starts loading by itself, so the keys wait until that load is over.
    ASSERT_TRUE(spinUntil([&] { return !pane.state()->loading(); }));
    // Delivers the key synchronously to the field. The event can live on the stack because
    // sendEvent does not take ownership of it.
    auto press = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, modifiers);
        QCoreApplication::sendEvent(pane.field(), &event);
    };
    press(Qt::NoModifier);
    EXPECT_EQ(server.count(kDetailCreateRoute), 0);
    pane.field()->setPlainText(QStringLiteral("hi"));
    // Shift with Return must not send, even though the field now has text.
    press(Qt::ShiftModifier);
    EXPECT_EQ(server.count(kDetailCreateRoute), 0);
    press(Qt::NoModifier);
    ASSERT_TRUE(spinUntil([&] { return pane.field()->toPlainText().isEmpty(); }));
    // Still one request after three presses, which also rules out a late send from the first two.
    EXPECT_EQ(server.count(kDetailCreateRoute), 1);
    // The row is named after the id in the server's reply, not after anything the client made up.
    EXPECT_NE(pane.findChild<QWidget *>(QStringLiteral("dsk-moment-comment-row-31")), nullptr);
}

} // namespace
} // namespace orvane::test
