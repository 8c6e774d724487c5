/*
 * Follows one moment from Alice's phone layout to Bob's desktop feed and back, with both main
 * windows in one process. The fixture opens Alice's feed with the client, account and IM session
 * of her signed-in home, but replaces the file picker with two generated pictures and wraps the
 * uploader so that a failed upload can be explained. The order matters: the IM side signs in
 * before the pictures go up, the post exists before Bob's window starts, and his window is gone
 * before the comment badge is bound to Alice.
 */
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_session.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/moments/moment_create_page.h"
#include "phone/moments/moment_create_state.h"
#include "phone/moments/moments_timeline_page.h"
#include "phone/moments/moments_timeline_state.h"
#include "phone/shell/home_shell.h"
#include "run_task.h"
#include "social/moments_comment_badge.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"
#include "ui/window/app_layout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane::test {
namespace {

// Encodes an 800 by 600 PNG in memory, so the test needs no picture files. A different colour
// gives different bytes, which keeps the two photos of the post distinct.
QByteArray roadPicture(const QColor &colour)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(200, 150, 400, 300), Qt::white);
    // The painter is still in scope here, so it is ended explicitly to finish painting before the
    // image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The home's uploader, keeping the text of the last failure for the test's messages.
class TellingUploader final : public NimUploader
{
public:
    // The inner uploader may be null: upload() checks for that and throws a StateError instead of
    // dereferencing it.
    explicit TellingUploader(std::shared_ptr<NimUploader> inner) : inner_(std::move(inner)) {}
    // The parameters are taken by value, so they live in the coroutine's frame and stay valid
    // while the inner upload is awaited.
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress) override
    {
        try {
            if (!inner_)
                throw StateError(QStringLiteral("no uploader"));
            co_return co_await inner_->upload(bytes, fileName, isImage, key, onProgress);
        } catch (const Failure &failure) {
            // The text is copied before the rethrow, so the compose page still meets the same
            // failure. A later success does not clear it: it can belong to an earlier attempt.
            lastFailure = failure.textForm();
            throw;
        }
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString path, QString fileName, QString key,
                                              NimUploadProgress onProgress) override
    {
        // Passed straight through: a failure on this path is not recorded in lastFailure.
        co_return co_await inner_->uploadFromPath(path, fileName, key, onProgress);
    }
    QCoro::Task<void> cancel(QString key) override { co_await inner_->cancel(key); }

    QString lastFailure;

private:
    std::shared_ptr<NimUploader> inner_;
};

// Alice posts from the phone layout, Bob comments from his desktop feed, Alice reads it.
class MomentsEndToEnd : public TwoUsersEndToEndTest
{
protected:
    // The layout is fixed outside the fixture object and the test changes it twice, so it is
    // cleared here for whichever test runs next.
    void TearDown() override
    {
        TwoUsersEndToEndTest::TearDown();
        fixCommandLineLayout(std::nullopt);
    }

    // Null until the phone shell exists. openAliceMoments() uses the result unchecked, so the test
    // waits for the inbox before it opens the feed.
    InboxPage *aliceInbox() const
    {
        auto *shell = alice->root->findChild<HomeShell *>();
        return shell ? shell->inbox() : nullptr;
    }
    // The feed entry of the phone layout, over what the signed-in home hands its pages.
    void openAliceMoments()
    {
        const InboxPageArgs &home = aliceInbox()->state().args();
        MomentsPageArgs args;
        args.client = home.client;
        args.account = home.account;
        args.imConnection = home.nim;
        // Each call makes a new wrapper, and the field follows the one given to the latest feed.
        uploader = std::make_shared<TellingUploader>(home.uploader);
        args.uploader = uploader;
        args.theme = ovixBuildTheme(SkinPalette::snow());
        // Shared by pointer, so copies of the pick callback draw from the same list: the first
        // pick gives sea.png, the second hill.png, and a third gives no file.
        auto queue = std::make_shared<QList<PickedLocalFile>>(QList<PickedLocalFile>{
            {QStringLiteral("sea.png"), QString(), 0, roadPicture(Qt::darkCyan), std::nullopt},
            {QStringLiteral("hill.png"), QString(), 0, roadPicture(Qt::darkGreen), std::nullopt}});
        args.create.pick = [queue]() -> QCoro::Task<std::optional<PickedLocalFile>> {
            if (queue->isEmpty())
                co_return std::nullopt;
            co_return queue->takeFirst();
        };
        openPhoneMoments(aliceInbox(), args, MomentsTimelineScope::own);
    }
    // The pages have no meta-object of their own: found by their keys.
    std::shared_ptr<TellingUploader> uploader;

    // Null while no feed is open, which the test also uses to see that a popped feed is really
    // gone.
    MomentsTimelinePage *aliceFeed() const
    {
        return dynamic_cast<MomentsTimelinePage *>(alice->root->findChild<QWidget *>(QStringLiteral("momentsTimelinePage")));
    }
    // Looks the widget up again on each poll, as it may not be built or shown yet. A failed ASSERT
    // only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
    // well.
    void click(TwoUsersEngine &engine, const QString &key)
    {
        QWidget *widget = nullptr;
        ASSERT_TRUE(waitFor([&] {
            widget = engine.root->findChild<QWidget *>(key);
            return widget && widget->isVisible();
        })) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
};

TEST_F(MomentsEndToEnd, APhonePostGetsADesktopCommentThatItsAuthorReads)
{
    registerAliceAndBob(QStringLiteral("你好"));
    fixCommandLineLayout(AppLayout::Phone);
    alice = startMainWindow(QStringLiteral("alice"));
    alice->root->resize(kPhoneWindowWidth, kPhoneWindowHeight);
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return aliceInbox() != nullptr; }));

    // Pictures go up through the IM storage: the home signs the IM side in first.
    ASSERT_TRUE(waitFor([&] {
        // Read afresh on each poll, since the home may not have a session yet.
        const std::shared_ptr<NimSession> nim = aliceInbox()->state().args().nim;
        return nim && nim->signedInAccount().has_value();
    })) << "the phone home signs the IM side in";

    // 1. Alice posts two photos from the phone layout.
    openAliceMoments();
    // Starting from an empty feed is what lets the single item found after the submit count as
    // this post.
    ASSERT_TRUE(waitFor([&] { return aliceFeed() && aliceFeed()->bodyKey() == QStringLiteral("momentsEmpty"); }));
    ASSERT_NO_FATAL_FAILURE(click(*alice, QStringLiteral("momentsCompose")));
    MomentCreatePage *compose = nullptr;
    ASSERT_TRUE(waitFor([&] { return (compose = dynamic_cast<MomentCreatePage *>(
                                    alice->root->findChild<QWidget *>(QStringLiteral("momentCreatePage")))) != nullptr; }));
    // One picture at a time: the second is picked only once the page counts 1 image, and the loop
    // ends at 2. The message joins the page's error, its uploading state and the uploader's last
    // failure.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(click(*alice, QStringLiteral("momentAddImage")));
        ASSERT_TRUE(waitFor([&] { return compose->state()->images().size() == i + 1; }, std::chrono::seconds(60)))
            << compose->state()->error().value_or(QString()).toStdString() << " uploading "
            << compose->state()->uploading() << " " << uploader->lastFailure.toStdString();
    }
    compose->findChild<QPlainTextEdit *>(QStringLiteral("momentCreateText"))->setPlainText(QStringLiteral("海边和山上"));
    shoot(*alice, QStringLiteral("moments-01-compose"));
    ASSERT_NO_FATAL_FAILURE(click(*alice, QStringLiteral("momentCreateSubmit")));
    ASSERT_TRUE(waitFor([&] { return aliceFeed()->state()->items().size() == 1; }));
    // A copy, so its id and media stay usable after the feed page it came from is closed.
    const MomentItem posted = aliceFeed()->state()->items().at(0);
    EXPECT_EQ(posted.media.size(), 2);
    EXPECT_EQ(posted.text, QStringLiteral("海边和山上"));
    shoot(*alice, QStringLiteral("moments-02-feed"));

    // 2. Bob's desktop feed shows them, and Bob comments.
    fixCommandLineLayout(AppLayout::Desktop);
    // Started after the layout was switched to desktop, while Alice's phone window stays open
    // beside it.
    bob = startMainWindow(QStringLiteral("bob"));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*bob, QStringLiteral("bob@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_NO_FATAL_FAILURE(click(*bob, QStringLiteral("dsk-nav-favorites")));
    ASSERT_NO_FATAL_FAILURE(click(*bob, QStringLiteral("dsk-social-moments")));
    // The keys carry the post's id: for id 7 the card is dsk-moment-card-7 and the picture looked
    // up below is dsk-moment-media-7-1.
    const QString card = QStringLiteral("dsk-moment-card-") + QString::number(posted.id);
    ASSERT_TRUE(waitFor([&] { return bob->root->findChild<QWidget *>(card) != nullptr; }));
    EXPECT_TRUE(bob->root->findChild<QWidget *>(QStringLiteral("dsk-moment-media-%1-1").arg(posted.id)));
    ASSERT_NO_FATAL_FAILURE(click(*bob, card));
    ASSERT_NO_FATAL_FAILURE(click(*bob, QStringLiteral("dsk-moment-comment-field")));
    // Typed as an input method commits Chinese text.
    QInputMethodEvent typing;
    typing.setCommitString(QStringLiteral("真美"));
    // sendEvent delivers before it returns, so the text is in the field when the send button is
    // clicked, and the event can live on the stack.
    QCoreApplication::sendEvent(bob->root->findChild<QWidget *>(QStringLiteral("dsk-moment-comment-field")), &typing);
    ASSERT_NO_FATAL_FAILURE(click(*bob, QStringLiteral("dsk-moment-comment-send")));
    // Asked of the server with Alice's token: the comment must have arrived there before Bob's
    // window is closed.
    ASSERT_TRUE(waitFor([&] { return runTask(client->momentsCommentUnread(aliceInbox()->state().args().account.token)) == 1; }));
    shoot(*bob, QStringLiteral("moments-03-desktop-comment"));

    // 3. Alice opens her feed again: the badge reads 0 and the comment is there. The badge is
    // one per process, as each run signs one account in: Bob's window goes first, and Alice's
    // home holds the badge as it does when it is the only one.
    quitMainWindow(std::move(bob));
    const InboxPageArgs &home = aliceInbox()->state().args();
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
    badge.bind(home.client, home.account.token, time);
    // Checked before the feed is opened again, because the unread count is expected to fall to 0
    // after that.
    ASSERT_TRUE(waitFor([&] { return badge.count() == 1; })) << "Bob's comment is news to Alice";
    PageStack::of(aliceFeed())->pop();
    // The old page has to be gone first, or aliceFeed() could still find it with the items it
    // loaded before the comment.
    ASSERT_TRUE(waitFor([&] { return aliceFeed() == nullptr; }));
    openAliceMoments();
    ASSERT_TRUE(waitFor([&] { return aliceFeed() && aliceFeed()->bodyKey() == QStringLiteral("momentsList"); }));
    const MomentItem seen = aliceFeed()->state()->items().at(0);
    EXPECT_EQ(seen.commentCount, 1);
    // Asserted, because the next check reads the first element.
    ASSERT_FALSE(seen.latestComments.isEmpty());
    EXPECT_EQ(seen.latestComments.at(0).text, QStringLiteral("真美"));
    EXPECT_TRUE(waitFor([&] { return runTask(client->momentsCommentUnread(aliceInbox()->state().args().account.token)) == 0; }));
    // Not waited for: once the server reports 0 unread, the badge in this process must already
    // agree.
    EXPECT_EQ(MomentsCommentBadge::instance().count(), 0);
    shoot(*alice, QStringLiteral("moments-04-feed-with-comment"));
}

} // namespace
} // namespace orvane::test
