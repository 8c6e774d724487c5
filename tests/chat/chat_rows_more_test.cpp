/*
 * Checks two parts of chat rows, the "另存为" button under a file card and the converted text under a
 * voice bubble, from plain layout up to mouse clicks and page state. Message builders feed
 * moreRow, which turns a ChatMessage into a const shared row. Layout tests hand that row straight
 * to layoutChatRow, while the click fixture puts it through a model, a delegate and a list view
 * connected to ChatMediaRows. Keys made of a prefix and the client message id, such as
 * "chatFileSave-f1", link what is laid out, what is clicked and what is activated. The page test
 * reads rows from a ChatPageState fed by a fake server, and the last test writes a picture.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/composer/file_dialog_port.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_layout.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "chat/screens/chat_page_state.h"
#include "chat_page_fixture.h"
#include "media/files/chat_file_errors.h"
#include "run_task.h"
#include "shot_font.h"

#include <QCoreApplication>
#include <QFile>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The save dialog answers with the path the test gives (none: cancelled) and records what it
// was shown.
class MoreSaveDialogs : public FileDialogPort
{
public:
    QCoro::Task<QStringList> open(FileDialogRequest) override { co_return QStringList(); }
    // Records the request before answering, so a cancelled dialog still leaves an entry in
    // `asked`. The strings are taken by value, which keeps them in the coroutine frame.
    QCoro::Task<std::optional<QString>> save(QString title, QString suggestedName) override
    {
        asked.append(title + QLatin1Char('|') + suggestedName);
        co_return answer;
    }
    // Empty until someone sets it, and empty means cancelled. The click fixture fills it in, and a
    // test resets it to cancel.
    std::optional<QString> answer;
    // One "title|suggested name" entry for each save call, such as "另存为|季度报告.pdf"; an empty list
    // proves that no dialog was asked.
    QStringList asked;
};

// No cache: a file is had only through the message's own local copy.
class MoreFiles : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
    // Finishes without fetching or reporting progress, so a test cannot get a file through this
    // path.
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

ChatRowStyle moreStyle() { return ChatRowStyle::of(ovixSnowTheme()); }

// Builds a file message from ov2. A test that wants an own message must change senderAccid
// afterwards and also pass `mine` to moreRow.
ChatMessage moreFile(const QString &id, const QString &status, const QString &localPath = {})
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = QStringLiteral("ov2");
    m.kind = QStringLiteral("file");
    m.status = status;
    m.body = QStringLiteral("[文件]");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id;
    media.name = QStringLiteral("季度报告.pdf");
    media.ext = QStringLiteral("pdf");
    media.size = 52301;
    // Without a path the field keeps its default instead of receiving an empty string, so the
    // message has no local copy at all.
    if (!localPath.isEmpty())
        media.localPath = localPath;
    m.media = media;
    return m;
}

// `mine` picks the sender here and nothing else. The side of the row comes from the flag given to
// moreRow, so callers pass the same value to both.
ChatMessage moreAudio(const QString &id, bool mine)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = mine ? QStringLiteral("ov1") : QStringLiteral("ov2");
    m.kind = QStringLiteral("audio");
    m.status = QStringLiteral("sent");
    m.body = QStringLiteral("[语音]");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id + QStringLiteral(".aac");
    media.dur = 4;
    m.media = media;
    return m;
}

// Fills in the fields a row needs for layout and then lets `edit` change them. The edit runs last,
// so it can override anything set here, including canRetry.
SharedChatRow moreRow(const ChatMessage &message, bool mine, const std::function<void(ChatRowItem &)> &edit = {})
{
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + message.clientMsgId;
    row.message = shareChatMessage(message);
    row.kind = chatBodyKindOf(message);
    row.mine = mine;
    row.avatarLetter = mine ? QStringLiteral("我") : QStringLiteral("二");
    row.canOpenMenu = true;
    // Derived from the status: "failed" gives true, while "sent" and "pending" give false.
    row.canRetry = message.status == QLatin1String("failed");
    // The default argument is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (edit)
        edit(row);
    // The row is const from here on, so a test has to make its changes through `edit`.
    return std::make_shared<const ChatRowItem>(std::move(row));
}

// An unset and an empty variable are treated alike: both fall back to the folder of the test
// program, which needs a running QCoreApplication.
QString moreShotPath(const QString &name)
{
    QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder + QLatin1Char('/') + name;
}

TEST(ChatRowsMoreSaveAs, TheButtonShowsBelowAFinishedCardOnlyWhenThePageOffersIt)
{
    const ChatRowStyle style = moreStyle();
    struct Case
    {
        const char *status;
        bool offered;
        bool shown;
    };
    // The third case isolates the status and the fourth isolates the offer: either one alone is
    // enough to hide the button. A failed message counts as finished here.
    const Case cases[] = {
        {"sent", true, true},
        {"failed", true, true},
        {"pending", true, false},
        {"sent", false, false},
    };
    for (const Case &c : cases) {
        // Labels a failure with its case, for example "pending offered", since the same assertions
        // run for each entry.
        SCOPED_TRACE(std::string(c.status) + (c.offered ? " offered" : " not offered"));
        const SharedChatRow row = moreRow(moreFile(QStringLiteral("f1"), QString::fromLatin1(c.status)), false,
                                          [&](ChatRowItem &r) { r.canSaveAs = c.offered; });
        const auto layout = layoutChatRow(*row, 480, style);
        const ChatRowHit *save = layout->hitOfKey(QStringLiteral("chatFileSave-f1"));
        // Must stop the test on a mismatch, because `save` is dereferenced below. In the hidden
        // cases null is the expected result and the loop moves on.
        ASSERT_EQ(save != nullptr, c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(save->control, ChatRowControl::saveAs);
        EXPECT_TRUE(save->enabled);
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatFileSave-f1")), QStringLiteral("另存为"));
        // The centre of the button has to resolve to the button itself, not to some other target
        // lying over it.
        EXPECT_EQ(layout->hitAt(save->rect.center())->key, QStringLiteral("chatFileSave-f1"));
        // Below the card, flush with its left edge; the card's own tap target ends above it.
        const ChatRowHit *card = layout->hitOfKey(QStringLiteral("chatFileCard-f1"));
        ASSERT_NE(card, nullptr);
        // The tap area starts 4 units above and to the left of the position being checked. With a
        // card bottom at 100, the expected position is 108 and the save rectangle begins at 104,
        // still below the card.
        EXPECT_NEAR(save->rect.top() + 4, card->rect.bottom() + 8, 0.5);
        EXPECT_NEAR(save->rect.left() + 4, card->rect.left(), 0.5);
        // The key derived from the control and the row must match the one the layout used, or a
        // click and the drawn button would name different things.
        EXPECT_EQ(chatRowControlKey(ChatRowControl::saveAs, *row), QStringLiteral("chatFileSave-f1"));
    }
}

// Connects list, delegate and media handling as parts that outlast each click. Members are
// destroyed in reverse order, so `media` goes first, before the view, the delegate, the fetcher
// and the file backend it was given.
class ChatRowsMoreSaveClick : public ::testing::Test
{
protected:
    ChatRowsMoreSaveClick() : media(fetcher, files)
    {
        source = dir.filePath(QStringLiteral("local-report.pdf"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 quarterly");
        // Closing flushes the buffered bytes, so a save started later reads the whole file.
        file.close();
        // This path is only named here and not created, so its appearance later shows that a copy
        // was made.
        dialogs->answer = dir.filePath(QStringLiteral("报告副本.pdf"));
        media.setSaveDialogs(dialogs);
        // A Qt view does not own its model or delegate. Both are members declared before `view`,
        // so they outlive it.
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        media.attach(delegate, view);
        view.resize(520, 400);
        view.show();
    }

    // Clicks the centre of the control with this key, sending the event to the viewport because
    // that is the widget that receives an item view's mouse input. Gives false when the key is not
    // in the list.
    bool click(const QString &key)
    {
        // Lets the view handle a preceding model.apply first, so that the rectangle belongs to the
        // current rows.
        QCoreApplication::processEvents();
        const std::optional<QRect> rect = delegate.rectOfKey(view, key);
        if (!rect)
            return false;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect->center());
        return true;
    }

    // Finds no image, fetches none by itself and fails when asked to download, which keeps image
    // work out of the save tests.
    class NoImages : public ChatImageFetcher
    {
    public:
        QCoro::Task<std::optional<QString>> lookup(QString, std::optional<QString>, QString,
                                                   std::optional<QString>) override
        {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<QString>> lookupFull(QString, std::optional<QString>, QString) override
        {
            co_return std::nullopt;
        }
        QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override
        {
            throw media::ChatFileDownloadException(QStringLiteral("下载失败，请重试"));
            // Not reached, but it makes this function a coroutine. Without it the exception would
            // leave the call itself instead of being delivered through the awaited task.
            co_return QString();
        }
        bool autoFetch() const override { return false; }
    };

    // Declared first and therefore destroyed last, so the folder with the source and the copy
    // remains until the other members are gone.
    QTemporaryDir dir;
    QString source;
    NoImages fetcher;
    MoreFiles files;
    // Shared with `media`, so a test can change the answer and read the recorded requests while
    // `media` uses the same object.
    std::shared_ptr<MoreSaveDialogs> dialogs = std::make_shared<MoreSaveDialogs>();
    ChatRowModel model;
    ChatRowDelegate delegate{ovixSnowTheme()};
    QListView view;
    ChatMediaRows media;
};

TEST_F(ChatRowsMoreSaveClick, AClickCopiesTheLocalFileWhereTheDialogSays)
{
    model.apply({moreRow(moreFile(QStringLiteral("f1"), QStringLiteral("sent"), source), false,
                         [](ChatRowItem &r) { r.canSaveAs = true; })});
    // Must be listening before the click, otherwise a notice sent during the click would be
    // missed.
    QSignalSpy notices(&media, &ChatMediaRows::notice);
    ASSERT_TRUE(click(QStringLiteral("chatFileSave-f1")));
    const QString target = dir.filePath(QStringLiteral("报告副本.pdf"));
    // The save runs as a coroutine, so the copy need not exist when the click returns.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(target); }));
    // The suggested name is the media name of the message, not "local-report.pdf", the name of the
    // file on disk.
    EXPECT_EQ(dialogs->asked, QStringList{QStringLiteral("另存为|季度报告.pdf")});
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 quarterly"));
    // A successful save gives no notice.
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(ChatRowsMoreSaveClick, NothingToCopyIsReportedAndAnUnofferedRowAsksNothing)
{
    // No local copy and no cache: the save fails before any dialog, and says so.
    model.apply({moreRow(moreFile(QStringLiteral("f2"), QStringLiteral("sent")), false,
                         [](ChatRowItem &r) { r.canSaveAs = true; })});
    QSignalSpy notices(&media, &ChatMediaRows::notice);
    // The row offers the button, so the click itself lands; what is lacking is a file to copy.
    ASSERT_TRUE(click(QStringLiteral("chatFileSave-f2")));
    ASSERT_TRUE(spinUntil([&] { return notices.count() == 1; }));
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("保存失败"));
    EXPECT_TRUE(dialogs->asked.isEmpty());

    // A row the page did not offer it on ignores a forged key; so does a cancelled dialog.
    const SharedChatRow plain = moreRow(moreFile(QStringLiteral("f3"), QStringLiteral("sent"), source), false);
    // Calls the handler directly, because the layout has no such button to click. The message does
    // have a local copy, so the missing offer is what must stop the save.
    media.activate(plain, QStringLiteral("chatFileSave-f3"));
    // Gives a save that was wrongly started the chance to reach the dialog before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->asked.isEmpty());
    dialogs->answer.reset();
    // Goes straight to saveAs, past the check on the row, so that the dialog is reached. `plain`
    // keeps the message alive while the task runs.
    auto cancelled = media.saveAs(*plain->message);
    runTask(std::move(cancelled));
    EXPECT_EQ(dialogs->asked.size(), 1);
    // Still the single notice from the first half: cancelling adds none, although the dialog was
    // asked.
    EXPECT_EQ(notices.count(), 1);
}

TEST(ChatRowsMoreVoice, TheConvertedTextOrTheLoadingLineSitsUnderTheBubbleOnItsSide)
{
    const ChatRowStyle style = moreStyle();
    const SharedChatRow peer = moreRow(moreAudio(QStringLiteral("a1"), false), false, [](ChatRowItem &r) {
        r.voiceText = QStringLiteral("晚上七点在公司楼下见，记得带上合同");
        r.readLabel = QStringLiteral("已读");
    });
    const auto peerLayout = layoutChatRow(*peer, 480, style);
    // The bubble is dereferenced below, so its absence has to end the test here.
    ASSERT_TRUE(peerLayout->bubble);
    EXPECT_EQ(peerLayout->textOfKey(QStringLiteral("chatVoiceText-a1")), QStringLiteral("晚上七点在公司楼下见，记得带上合同"));
    // textKeys and texts run in parallel, so an index found in one is used to read the other.
    const qsizetype at = peerLayout->textKeys.indexOf(QStringLiteral("chatVoiceText-a1"));
    const QPointF peerAt = peerLayout->texts[at].at;
    EXPECT_NEAR(peerAt.x(), peerLayout->bubble->left(), 0.5);
    EXPECT_GE(peerAt.y(), peerLayout->bubble->bottom());
    // The read label moves below the line.
    const qsizetype read = peerLayout->textKeys.indexOf(QStringLiteral("chatRead-a1"));
    // indexOf gives -1 for a missing key, which would be an invalid index into `texts`.
    ASSERT_GE(read, 0);
    EXPECT_GT(peerLayout->texts[read].at.y(), peerAt.y());

    // The loading flag changes the key as well as the state: the line is then found under
    // "chatVoiceTextLoading-" and the "chatVoiceText-" key gives an empty text.
    const SharedChatRow mine = moreRow(moreAudio(QStringLiteral("a2"), true), true, [](ChatRowItem &r) {
        r.voiceText = QStringLiteral("转文字中…");
        r.voiceTextLoading = true;
    });
    const auto mineLayout = layoutChatRow(*mine, 480, style);
    EXPECT_EQ(mineLayout->textOfKey(QStringLiteral("chatVoiceTextLoading-a2")), QStringLiteral("转文字中…"));
    EXPECT_TRUE(mineLayout->textOfKey(QStringLiteral("chatVoiceText-a2")).isEmpty());
    const qsizetype loading = mineLayout->textKeys.indexOf(QStringLiteral("chatVoiceTextLoading-a2"));
    const ChatRowPaintText &text = mineLayout->texts[loading];
    // An own line is aligned by its right edge, which is its start plus its measured width: a
    // start at 300 and a width of 80 give 380.
    const double right = text.at.x() + text.layout->boundingRect().width();
    EXPECT_NEAR(right, mineLayout->bubble->right(), 1.0);
    // Lays out the same message without a voice line as the baseline. The line must add to the
    // height of the row, or it would run into the row below.
    EXPECT_GT(mineLayout->height, layoutChatRow(*moreRow(moreAudio(QStringLiteral("a2"), true), true), 480, style)->height);
}

// The row builder offers "另存为" only on the desktop page with its composer, and carries the
// voice line (none before any conversion).
class ChatRowsMorePage : public ChatPageTest
{
};

TEST_F(ChatRowsMorePage, OnlyTheDesktopComposerPageOffersSaveAs)
{
    server.on(kChatPageRoute, [](const RecordedRequest &) {
        QByteArray item = R"({"id":1,"client_msg_id":"c1","sender_accid":"ov2","body":"[文件]","kind":"file",)"
                          R"("media":{"url":"https://cdn.example/c1","name":"a.pdf","ext":"pdf","size":10},)"
                          R"("sent_at":"2024-03-07T08:00:01Z","status":"sent"})";
        QByteArray voice = R"({"id":2,"client_msg_id":"c2","sender_accid":"ov2","body":"[语音]","kind":"audio",)"
                           R"("media":{"url":"https://cdn.example/c2.aac","dur":3},)"
                           R"("sent_at":"2024-03-07T08:00:02Z","status":"sent"})";
        return FakeReply::ok(chatPage({item, voice}, false));
    });
    // `desktop` stays true in both passes, so a difference in the result can come from
    // desktopComposer alone.
    for (const bool desktopComposer : {true, false}) {
        SCOPED_TRACE(desktopComposer ? "desktop composer" : "no desktop composer");
        ChatPageParams p = params(personRow());
        p.desktop = true;
        p.desktopComposer = desktopComposer;
        auto state = open(std::move(p));
        waitLoaded(*state);
        bool sawFile = false;
        for (const SharedChatRow &row : state->rowItems()) {
            // A row can exist without a message, and such rows have nothing to check here.
            if (!row->message)
                continue;
            if (row->kind == ChatBodyKind::file) {
                sawFile = true;
                EXPECT_EQ(row->canSaveAs, desktopComposer);
            }
            if (row->kind == ChatBodyKind::audio) {
                EXPECT_FALSE(row->voiceText);
            }
        }
        // Without this, a page that built no file row would pass, since the checks in the loop
        // would not run.
        EXPECT_TRUE(sawFile);
    }
}

TEST(ChatRowsMoreShots, AFileCardWithSaveAsAndAudioBubblesWithTheirText)
{
    const ShotFont font;
    QTemporaryDir dir;
    QList<SharedChatRow> rows;
    rows.append(moreRow(moreFile(QStringLiteral("f1"), QStringLiteral("sent")), false,
                        [](ChatRowItem &r) { r.canSaveAs = true; }));
    // The helper builds a message from ov2, so the sender is replaced to agree with the `mine`
    // flag passed below.
    ChatMessage own = moreFile(QStringLiteral("f2"), QStringLiteral("sent"));
    own.senderAccid = QStringLiteral("ov1");
    own.media->name = QStringLiteral("2026 年度预算（终版）.xlsx");
    own.media->ext = QStringLiteral("xlsx");
    rows.append(moreRow(own, true, [](ChatRowItem &r) {
        r.canSaveAs = true;
        r.readLabel = QStringLiteral("已读");
    }));
    rows.append(moreRow(moreAudio(QStringLiteral("a1"), false), false, [](ChatRowItem &r) {
        r.voiceText = QStringLiteral("晚上七点在公司楼下见，记得带上合同和发票，别迟到了");
    }));
    rows.append(moreRow(moreAudio(QStringLiteral("a2"), true), true, [](ChatRowItem &r) {
        r.voiceText = QStringLiteral("好的，收到");
        r.readLabel = QStringLiteral("未读");
    }));
    rows.append(moreRow(moreAudio(QStringLiteral("a3"), false), false, [](ChatRowItem &r) {
        r.voiceText = QStringLiteral("转文字中…");
        r.voiceTextLoading = true;
    }));
    ChatRowModel model;
    model.apply(rows);
    ChatRowDelegate delegate(ovixSnowTheme());
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setFrameShape(QFrame::NoFrame);
    QPalette palette = view.palette();
    // The viewport takes its background from the palette's Base role, so this sets the colour
    // behind the rows in the picture.
    palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    view.setPalette(palette);
    view.resize(520, 640);
    view.show();
    QCoreApplication::processEvents();
    // Checks that the picture could be written, not what it shows. Saving does not create folders,
    // so the target folder must already exist.
    EXPECT_TRUE(view.viewport()->grab().toImage().save(moreShotPath(QStringLiteral("chat_rows_more.png"))));
    // The texts are also looked up through the delegate, so the test covers more than writing a
    // picture.
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatFileSave-f2")), QStringLiteral("另存为"));
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatVoiceTextLoading-a3")), QStringLiteral("转文字中…"));
}

} // namespace
} // namespace orvane::test
