/*
 * Checks how chat rows are laid out, cached, painted and read aloud. rowsViewRow makes an
 * immutable shared row, which the tests either hand to layoutChatRow directly or put through
 * ChatRowModel and ChatRowDelegate, as a list view would. Texts and controls are then looked up by
 * keys made of a prefix and the client message id, such as chatBubble-c9. Two reuse steps work
 * together: the model keeps its held row pointer when an equal row arrives, and the delegate
 * reuses a layout while it gets the same pointer and width.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_bubble_cache.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Builds a row around a fresh message. The body kind and the retry flag are derived from that
// message, so it must be filled in before they are asked for; canOpenMenu is set whatever the
// kind. The labels and canCancel keep their defaults, and a test that needs them copies the row
// and changes the copy, since the shared one is const.
SharedChatRow rowsViewRow(const QString &id, const QString &kind, const QString &status, const QString &body,
                          bool mine = true)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = mine ? QStringLiteral("ov1") : QStringLiteral("ov2");
    m.kind = kind;
    m.status = status;
    m.body = body;
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + id;
    row.message = shareChatMessage(m);
    row.kind = chatBodyKindOf(m);
    row.mine = mine;
    row.avatarLetter = mine ? QStringLiteral("我") : QStringLiteral("二");
    row.canRetry = chatRetryRouteOf(m) != ChatRetryRoute::none;
    row.canOpenCard = row.kind == ChatBodyKind::card;
    row.canOpenMenu = true;
    return std::make_shared<const ChatRowItem>(std::move(row));
}

class ChatRowsLayoutTest : public ::testing::Test
{
protected:
    ChatRowStyle style = ChatRowStyle::of(ovixSnowTheme());
};

TEST_F(ChatRowsLayoutTest, MarkupInAMessageIsLaidOutAsItsOwnCharacters)
{
    // As plain text the body is 8 characters: 3 for the opening tag, 1 for x and 4 for the closing
    // tag. Read as markup it would shrink to 1.
    const SharedChatRow row = rowsViewRow(QStringLiteral("c1"), QStringLiteral("text"), QStringLiteral("sent"),
                                          QStringLiteral("<b>x</b>"));
    const auto layout = layoutChatRow(*row, 400, style);
    // textKeys and texts run in parallel, so the position of a key is the index of its text.
    // indexOf gives -1 for a missing key, which must stop the test before it is used as an index.
    const qsizetype at = layout->textKeys.indexOf(QStringLiteral("chatMentionShown-c1"));
    ASSERT_GE(at, 0);
    const QTextLayout &text = *layout->texts[at].layout;
    EXPECT_EQ(text.text(), QStringLiteral("<b>x</b>"));
    // Summed over the lines, so the total holds even if the bubble wraps the text; it also catches
    // characters that were never placed on a line.
    int laidOut = 0;
    for (int i = 0; i < text.lineCount(); ++i)
        laidOut += text.lineAt(i).textLength();
    EXPECT_EQ(laidOut, 8);
    // The bubble of a lone x is the yardstick. It is copied out by value because its layout is a
    // temporary that goes at the end of this statement.
    const QRectF plainX = layoutChatRow(*rowsViewRow(QStringLiteral("c2"), QStringLiteral("text"),
                                                     QStringLiteral("sent"), QStringLiteral("x")),
                                        400, style)
                              ->bubble.value();
    EXPECT_GT(layout->bubble->width(), plainX.width() + 20) << "the tags take room: they were not read as markup";
}

TEST_F(ChatRowsLayoutTest, BubblesKeepToTheLimitOfTheirColumn)
{
    const QString longText(200, QChar(0x8BDD));
    // The row grows about 8 times, from 126 to 1026, but the limit just over 6 times, from 52 to
    // 320, so the limit does not simply scale with the width.
    for (const auto &[width, limit] : {std::pair{126.0, 52.0}, std::pair{1026.0, 320.0}}) {
        const auto layout = layoutChatRow(
            *rowsViewRow(QStringLiteral("c1"), QStringLiteral("text"), QStringLiteral("sent"), longText), width, style);
        EXPECT_DOUBLE_EQ(layout->bubbleMaxWidth, limit) << "column " << width - 2 * kChatRowInset;
        EXPECT_LE(layout->bubble->width(), limit);
    }
}

TEST_F(ChatRowsLayoutTest, RowsReportTheirControlsByKey)
{
    struct Case
    {
        SharedChatRow row;
        QString key;
        ChatRowControl control;
        bool enabled;
    };
    const SharedChatRow failedText =
        rowsViewRow(QStringLiteral("t1"), QStringLiteral("text"), QStringLiteral("failed"), QStringLiteral("你好"));
    // The helper attaches no ChatCard, so one is added here. Row and message are copied, changed
    // and shared again because the originals are const; kind and canOpenCard stay as the helper
    // derived them from the kind text.
    ChatRowItem contact = *rowsViewRow(QStringLiteral("k1"), QStringLiteral("card"), QStringLiteral("sent"),
                                       QStringLiteral("[联系人] 小二"), false);
    ChatMessage card = *contact.message;
    card.card = ChatCard{QStringLiteral("contact"), std::nullopt, QStringLiteral("ov2"), QStringLiteral("小二"),
                         std::nullopt};
    contact.message = shareChatMessage(card);
    ChatRowItem upload =
        *rowsViewRow(QStringLiteral("i1"), QStringLiteral("image"), QStringLiteral("pending"), QStringLiteral("[图片]"));
    upload.canCancel = true;
    const Case cases[] = {
        {failedText, QStringLiteral("chatTextRetry-t1"), ChatRowControl::retry, true},
        {failedText, QStringLiteral("chatStatusFailed-t1"), ChatRowControl::statusRetry, true},
        {std::make_shared<const ChatRowItem>(contact), QStringLiteral("chatCardProfile-k1"),
         ChatRowControl::cardProfile, true},
        {std::make_shared<const ChatRowItem>(contact), QStringLiteral("chatRichCard-k1"), ChatRowControl::openCard,
         true},
        {std::make_shared<const ChatRowItem>(upload), QStringLiteral("chatUploadCancel-i1"), ChatRowControl::cancel,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const auto layout = layoutChatRow(*c.row, 420, style);
        // The hit belongs to layout, which therefore has to stay alive through the checks below.
        const ChatRowHit *hit = layout->hitOfKey(c.key);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->control, c.control);
        EXPECT_EQ(hit->enabled, c.enabled);
        // The point in its middle finds the control itself, not the bubble around it.
        EXPECT_EQ(layout->hitAt(hit->rect.center())->key, c.key);
    }
    const auto contactLayout = layoutChatRow(contact, 420, style);
    EXPECT_EQ(contactLayout->textOfKey(QStringLiteral("chatCardTitle-k1")), QStringLiteral("小二"));
}

TEST_F(ChatRowsLayoutTest, TheDelegateReusesALayoutUntilTheRowOrTheWidthChanges)
{
    ChatRowDelegate delegate(ovixSnowTheme());
    ChatRowModel model;
    model.apply({rowsViewRow(QStringLiteral("c1"), QStringLiteral("text"), QStringLiteral("sent"), QStringLiteral("一"))});
    const SharedChatRow held = model.rowAt(0);
    const auto first = delegate.layoutOf(held, 400);
    EXPECT_EQ(delegate.layoutOf(held, 400), first);

    // The same row made again (over the same message) keeps the held pointer, so its layout.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.apply({std::make_shared<const ChatRowItem>(*held)});
    EXPECT_EQ(model.rowAt(0), held);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(delegate.layoutOf(model.rowAt(0), 400), first);
    EXPECT_EQ(delegate.layoutsMade(), 1);

    EXPECT_NE(delegate.layoutOf(held, 300), first) << "a new width lays the row out again";
    // Same client id, so the same identity, but another text: the model reports one change and
    // hands out a new row pointer, which has no layout yet.
    model.apply({rowsViewRow(QStringLiteral("c1"), QStringLiteral("text"), QStringLiteral("sent"), QStringLiteral("二"))});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(delegate.layoutOf(model.rowAt(0), 300)->textOfKey(QStringLiteral("chatMentionShown-c1")),
              QStringLiteral("二"));
    // Three in total: the first row at 400, the same row at 300, and the new row at 300. The
    // repeated requests at 400 added none.
    EXPECT_EQ(delegate.layoutsMade(), 3);
}

TEST_F(ChatRowsLayoutTest, TheModelGivesEachRowItsKeyAndSpokenLabel)
{
    ChatRowItem image =
        *rowsViewRow(QStringLiteral("c9"), QStringLiteral("image"), QStringLiteral("sent"), QStringLiteral("[图片]"));
    image.readLabel = QStringLiteral("已读");
    ChatRowModel model;
    model.apply({std::make_shared<const ChatRowItem>(image)});
    // The key is that of the bubble, not the row identity, which would be m:c9.
    EXPECT_EQ(model.data(model.index(0), ChatRowModel::KeyRole).toString(), QStringLiteral("chatBubble-c9"));
    // Spoken as who, what and read state: 我 for an own message, the image without the brackets of
    // its body, then the read label.
    EXPECT_EQ(model.data(model.index(0), Qt::AccessibleTextRole).toString(), QStringLiteral("我：图片，已读"));
}

// Every kind of row in one conversation, painted offscreen for people to look at.
TEST_F(ChatRowsLayoutTest, AConversationOfEveryKindPaints)
{
    // Unpacks a shared row, lets the caller change loose copies of the row and its message, and
    // packs both again. The kind is worked out afresh from the changed message, but canRetry and
    // canOpenCard are not, so a change that affects them must set them itself.
    const auto with = [](SharedChatRow row, const std::function<void(ChatRowItem &, ChatMessage &)> &change) {
        ChatRowItem item = *row;
        ChatMessage message = *item.message;
        change(item, message);
        item.message = shareChatMessage(message);
        item.kind = chatBodyKindOf(message);
        return std::make_shared<const ChatRowItem>(std::move(item));
    };
    QList<SharedChatRow> rows = chatListRows(QStringLiteral("仅显示入群后的消息"), false, true, {});
    rows.append(with(rowsViewRow("a1", "text", "sent", "早上好！今天下午三点的评审会改到四点，记得带上样机。", false),
                     [](ChatRowItem &row, ChatMessage &) {
                         row.timeLabel = QStringLiteral("09:05");
                         row.senderName = QStringLiteral("小二");
                         row.avatarLetter = QStringLiteral("小");
                     }));
    rows.append(with(rowsViewRow("a2", "text", "sent", "<b>x</b> 收到"), [](ChatRowItem &row, ChatMessage &m) {
        row.readLabel = QStringLiteral("已读");
        m.quote = ChatQuote{std::nullopt, QStringLiteral("a1"), QStringLiteral("ov2"), QStringLiteral("小二"),
                            QStringLiteral("text"), QStringLiteral("早上好！今天下午三点的评审会改到四点")};
    }));
    rows.append(rowsViewRow("a3", "text", "failed", "这条没有发出去"));
    rows.append(rowsViewRow("a4", "text", "pending", "正在发送的消息"));
    rows.append(with(rowsViewRow("b1", "image", "pending", "[图片]"), [](ChatRowItem &row, ChatMessage &m) {
        m.uploadProgress = 0.42;
        row.canCancel = true;
    }));
    rows.append(rowsViewRow("b2", "image", "sent", "[图片]", false));
    rows.append(rowsViewRow("b3", "audio", "sent", "[语音] 12\"", false));
    rows.append(rowsViewRow("b4", "video", "failed", "[视频]"));
    rows.append(rowsViewRow("b5", "file", "sent", "[文件] 季度报告.pdf", false));
    rows.append(rowsViewRow("b6", "location", "pending", "[位置] 人民广场"));
    rows.append(with(rowsViewRow("c1", "card", "sent", "[联系人] 小三", false), [](ChatRowItem &, ChatMessage &m) {
        m.card = ChatCard{QStringLiteral("contact"), std::nullopt, QStringLiteral("ov3"), QStringLiteral("小三"),
                          std::nullopt};
    }));
    rows.append(with(rowsViewRow("c2", "card", "sent", "[群卡片] 产品群"), [](ChatRowItem &, ChatMessage &m) {
        m.card = ChatCard{QStringLiteral("team"), QStringLiteral("t1"), std::nullopt, QStringLiteral("产品群"),
                          std::nullopt};
    }));
    rows.append(with(rowsViewRow("d1", "tip", "sent", "你已添加了小二，现在可以开始聊天了", false),
                     [](ChatRowItem &row, ChatMessage &) { row.timeLabel = QStringLiteral("10:30"); }));
    // The body is just blanks; the notice then shows the stock text 群通知, which is checked after
    // painting.
    rows.append(rowsViewRow("d2", "notice", "sent", "  ", false));
    rows.append(with(rowsViewRow("d3", "text", "recalled", "撤回前的内容", false),
                     [](ChatRowItem &row, ChatMessage &) { row.text = QStringLiteral("对方撤回了一条消息"); }));
    rows.append(with(rowsViewRow("d4", "text", "sent", "最新的一条，被引用跳转高亮", false),
                     [](ChatRowItem &row, ChatMessage &) {
                         row.flash = true;
                         row.timeLabel = QStringLiteral("11:45");
                     }));

    // Model and delegate are declared before the view, which owns neither, so the view is
    // destroyed first and does not outlive them.
    ChatRowModel model;
    model.apply(rows);
    ChatRowDelegate delegate(ovixSnowTheme());
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // Rows differ in height, so the view must ask for the size of each one instead of reusing the
    // first.
    view.setUniformItemSizes(false);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setFrameShape(QFrame::NoFrame);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    view.setPalette(palette);
    view.resize(520, 2000);
    view.show();
    // The view settles its item positions while events run, and the rectangles below are read from
    // those positions.
    QCoreApplication::processEvents();
    for (int i = 0; i < model.rowCount(); ++i)
        EXPECT_GT(view.visualRect(model.index(i)).height(), 0) << model.rowAt(i)->identity.toStdString();
    const QImage picture = view.viewport()->grab().toImage();
    EXPECT_TRUE(picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/chat_rows.png")));
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatNotice-d2")), QStringLiteral("群通知"));
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatTime-a1")), QStringLiteral("09:05"));
}

TEST_F(ChatRowsLayoutTest, TheSendersPictureCoversTheLetterOnceThePictureSourceHasIt)
{
    ChatRowItem peer = *rowsViewRow(QStringLiteral("c1"), QStringLiteral("text"), QStringLiteral("sent"),
                                    QStringLiteral("一"), false);
    peer.avatarUrl = QStringLiteral("https://cdn.example/ov2.png");
    ChatRowModel model;
    model.apply({std::make_shared<const ChatRowItem>(peer)});
    QListView view;
    ChatRowDelegate delegate(ovixSnowTheme());
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(400, 200);
    // Paints the row into a fresh image, without showing the view, and reads the pixel in the
    // middle of the avatar. The option rectangle starts at 0,0 and is 400 wide, the width asked of
    // layoutOf, so layout coordinates are also canvas coordinates.
    const auto centreOfAvatar = [&] {
        QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 120);
        delegate.paint(&painter, option, model.index(0));
        painter.end();
        const auto layout = delegate.layoutOf(model.rowAt(0), 400);
        return canvas.pixel(layout->avatar->center().toPoint());
    };
    // Taken before a picture source is set, as the colour the later paints are compared with.
    const QRgb letter = centreOfAvatar();
    QStringList asked;
    // The source captures this by reference, so filling it later changes what the same source
    // answers: first nothing, then the picture.
    std::optional<QPixmap> had;
    delegate.setPictureSource([&](const QString &url) {
        asked.append(url);
        return had;
    });
    EXPECT_EQ(centreOfAvatar(), letter) << "not had yet: the letter stays";
    QPixmap blue(80, 80);
    blue.fill(Qt::blue);
    had = blue;
    // Its bubble is made off the UI thread; the letter stays meanwhile.
    EXPECT_EQ(centreOfAvatar(), letter);
    // One entry in memory means the bubble is ready. A timeout must stop the test here, since the
    // next paint would still show the letter.
    ASSERT_TRUE(spinUntil([&] { return delegate.bubbles().memory().count() == 1; }));
    EXPECT_EQ(centreOfAvatar(), qRgb(0, 0, 255));
    EXPECT_EQ(asked.first(), QStringLiteral("https://cdn.example/ov2.png"));
}

} // namespace
} // namespace orvane::test
