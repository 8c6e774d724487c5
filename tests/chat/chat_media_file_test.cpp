/*
 * Checks how a file message becomes the title, badge, colour and percentage of its card, and what
 * happens when that card is opened. The view tests call plain functions with a message and a
 * download state. The opening tests run a ChatFileOpener to its end over a scripted backend and
 * read the outcome from stateOf and from the changed and notice signals. The last test puts a real
 * cache with a recorded shell call in place of the script, so the path handed to the desktop can
 * be inspected.
 */
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "chat/media/chat_file_card.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "run_task.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

ChatMessage mediaFileMessage(const QString &id, const QString &name, const QString &ext,
                             const QString &status = QStringLiteral("sent"))
{
    ChatMessage m;
    m.clientMsgId = id;
    m.kind = QStringLiteral("file");
    m.status = status;
    m.body = QStringLiteral("[文件]");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id;
    media.name = name;
    media.ext = ext;
    media.size = 2048;
    m.media = media;
    return m;
}

TEST(ChatMediaFileCard, ShowsUploadPercentBadgeAndWhetherItOpens)
{
    ChatMessage pending = mediaFileMessage(QStringLiteral("f1"), QStringLiteral("计划.docx"), QStringLiteral("docx"),
                                           QStringLiteral("pending"));
    // 0.456 is 45.6 percent, which the card rounds to 46; cutting off the fraction would give 45.
    pending.uploadProgress = 0.456;
    const ChatFileCardView view = chatFileCardView(pending, {});
    EXPECT_EQ(view.percent, 46);
    EXPECT_EQ(view.mark, QStringLiteral("DOC"));
    EXPECT_EQ(view.tone, media::FileTone::Doc);
    EXPECT_FALSE(view.canOpen);
    EXPECT_EQ(view.title, QStringLiteral("计划.docx"));

    const ChatFileCardView failed =
        chatFileCardView(mediaFileMessage(QStringLiteral("f2"), QStringLiteral("a.zip"), QStringLiteral("zip"),
                                          QStringLiteral("failed")),
                         {});
    EXPECT_FALSE(failed.canOpen);
    EXPECT_EQ(failed.mark, QStringLiteral("ZIP"));
    EXPECT_FALSE(failed.percent);

    // A message without media must still give a card: the body stands in for the title, the size
    // falls to 0, the mark to a question mark, and there is nothing to open.
    ChatMessage bare;
    bare.clientMsgId = QStringLiteral("f3");
    bare.kind = QStringLiteral("file");
    bare.body = QStringLiteral("[文件]");
    const ChatFileCardView none = chatFileCardView(bare, {});
    EXPECT_EQ(none.title, QStringLiteral("[文件]"));
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(none.mark, QStringLiteral("?"));
    EXPECT_FALSE(none.canOpen);

    // The percent field serves downloads too: for a sent message it comes from the card state,
    // here 0.5 giving 50.
    ChatFileCardState downloading;
    downloading.downloading = true;
    downloading.progress = 0.5;
    EXPECT_EQ(chatFileCardView(mediaFileMessage(QStringLiteral("f4"), QStringLiteral("b.pdf"), QStringLiteral("pdf")),
                               downloading)
                  .percent,
              50);
}

TEST(ChatMediaFileCard, ToneColoursFollowTheTable)
{
    // Three different colours, so that a tone taking the wrong entry of the table shows up.
    const FileToneColours colours{QColor(0, 100, 200), QColor(0, 0, 0), QColor(128, 128, 128)};
    EXPECT_EQ(fileToneColor(colours, media::FileTone::Doc), colours.link);
    EXPECT_EQ(fileToneColor(colours, media::FileTone::Generic), colours.textSecondary);
    EXPECT_EQ(fileToneColor(colours, media::FileTone::Sheet), QColor::fromRgba(0xFF2F6B49));
    // Red 0xFA5151 towards orange 0xFF9200 at 0.4.
    EXPECT_EQ(fileToneColor(colours, media::FileTone::Archive), QColor(252, 107, 49));
}

// The cache as the card sees it: answers scripted, each call recorded.
class ScriptedOpenBackend : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return cached; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef ref, QString, media::ChatProgress onProgress) override
    {
        opened.append(ref.name);
        // An empty callback converts to false, so this records whether the opener asked for
        // progress at all.
        gaveProgress = bool(onProgress);
        if (onProgress)
            onProgress(0.3);
        // Thrown after the progress report, like a download that breaks midway. The coroutine's
        // task keeps the exception and raises it where the opener awaits it.
        if (failure)
            std::rethrow_exception(failure);
        // Nothing is awaited here; this statement is what makes the function a coroutine.
        co_return;
    }
    bool cached = false;
    bool gaveProgress = false;
    std::exception_ptr failure;
    QStringList opened;
};

TEST(ChatMediaFileCard, ACachedFileOpensWithoutTheDownloadBar)
{
    ScriptedOpenBackend backend;
    backend.cached = true;
    ChatFileOpener opener(backend);
    bool everDownloading = false;
    // Watches each change as it is signalled: a download state that was on only for a moment would
    // be missed by a look after open has ended.
    QObject::connect(&opener, &ChatFileOpener::changed, [&](const QString &id) {
        everDownloading = everDownloading || opener.stateOf(id).downloading;
    });
    runTask(opener.open(mediaFileMessage(QStringLiteral("f1"), QStringLiteral("a.pdf"), QStringLiteral("pdf"))));
    EXPECT_EQ(backend.opened, QStringList{QStringLiteral("a.pdf")});
    EXPECT_FALSE(everDownloading);
    EXPECT_FALSE(backend.gaveProgress);
    EXPECT_FALSE(opener.stateOf(QStringLiteral("f1")).opening);
}

TEST(ChatMediaFileCard, AFailedDownloadOffersARetryButAMissingAppDoesNot)
{
    ScriptedOpenBackend backend;
    ChatFileOpener opener(backend);
    QSignalSpy notices(&opener, &ChatFileOpener::notice);
    backend.failure = std::make_exception_ptr(media::ChatFileDownloadException(QStringLiteral("网络超时，请重试")));
    bool sawProgress = false;
    QObject::connect(&opener, &ChatFileOpener::changed, [&](const QString &id) {
        const ChatFileCardState state = opener.stateOf(id);
        sawProgress = sawProgress || (state.downloading && state.progress == 0.3);
    });
    const ChatMessage message = mediaFileMessage(QStringLiteral("f1"), QStringLiteral("a.pdf"), QStringLiteral("pdf"));
    runTask(opener.open(message));
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(opener.stateOf(QStringLiteral("f1")).downloadFailed);
    EXPECT_FALSE(opener.stateOf(QStringLiteral("f1")).downloading);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("网络超时，请重试"));

    // The same message is opened again with a different failure, so the downloadFailed mark left
    // by the first attempt has to be cleared, not merely left unset.
    backend.failure = std::make_exception_ptr(
        media::ChatFileOpenException(QStringLiteral("no_app"), QStringLiteral("没有可打开此文件的应用")));
    runTask(opener.open(message));
    EXPECT_FALSE(opener.stateOf(QStringLiteral("f1")).downloadFailed);
    EXPECT_EQ(notices.last()[0].toString(), QStringLiteral("没有可打开此文件的应用"));
}

TEST(ChatMediaFileCard, AReceivedProgramIsShownInItsFolderNotRun)
{
    QTemporaryDir root;
    QStringList shell;
    media::ChatFileServices services;
    services.root = root.path();
    services.testHarness = false;
    services.desktopHost = true;
    services.shellOpen = [&shell](const QString &path) {
        shell.append(path);
        return true;
    };
    media::ChatFileCache cache(services);
    const ChatMessage message = mediaFileMessage(QStringLiteral("f9"), QStringLiteral("setup.exe"), QStringLiteral("exe"));
    media::ChatFileRef ref = chatFileRefOf(message);
    ref.size = 2; // what is cached below
    // The stored reference and the opened message must both say 2, the length of "MZ"; the
    // helper's 2048 would not match the cached bytes.
    ChatMessage stored = message;
    stored.media->size = 2;
    ASSERT_TRUE(runTask(cache.cacheOutgoing("MZ", ref)));
    ChatFileCacheBackend backend(cache);
    ChatFileOpener opener(backend);
    runTask(opener.open(stored));
    // An ASSERT, because the next lines index the list and must not run when nothing was opened.
    ASSERT_EQ(shell.size(), 1);
    EXPECT_FALSE(shell[0].endsWith(QLatin1String(".exe")));
    EXPECT_TRUE(QFileInfo(shell[0]).isDir());
}

} // namespace
} // namespace orvane::test
