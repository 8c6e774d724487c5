/*
 * Checks that a change in one picture row makes the list measure that row again and not the whole
 * conversation. A list view of 300 picture rows is shown with a delegate that counts its size
 * questions, and ChatMediaRows links the image loader to delegate and view. The test lets the
 * first layout finish, sets the counter to zero, retries one picture and then reads the counter.
 * It also compares the heights held by the view with those the delegate computes, since a saved
 * question is worth nothing if the list ends up with a stale height.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "run_task.h"

#include <QListView>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Every picture is a cached file, found at once.
class LayoutFetcher : public ChatImageFetcher
{
public:
    QCoro::Task<std::optional<QString>> lookup(QString, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        co_return found;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString, std::optional<QString>, QString) override
    {
        co_return found;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override { co_return QString(); }
    // With this off and the lookup finding nothing, a row is left without a picture, which the
    // last part of the test uses.
    bool autoFetch() const override { return false; }
    std::optional<QString> found = QStringLiteral("/nonexistent/picture.png");
};

class LayoutNoFiles : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

// Counts the size questions the view asks: each is a row laid out again.
class CountingDelegate : public ChatRowDelegate
{
public:
    using ChatRowDelegate::ChatRowDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++asked;
        return ChatRowDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const in the base class and still has to count.
    mutable int asked = 0;
};

void layoutSettle()
{
    // A zero timer fires once the event loop comes round to it, so events posted earlier get their
    // turn first. No fixed waiting time is needed.
    bool settled = false;
    QTimer::singleShot(0, [&] { settled = true; });
    spinUntil([&] { return settled; });
}

TEST(ChatMediaRowsLayout, AStateChangeOfOneRowLaysOutThatRowOnly)
{
    QList<SharedChatRow> rows;
    // 300 rows are far more than a window of 800 shows, so a full layout would stand out clearly
    // against the limit of 10 questions.
    for (int i = 0; i < 300; ++i) {
        ChatMessage m;
        m.clientMsgId = QStringLiteral("i%1").arg(i);
        m.kind = QStringLiteral("image");
        m.status = QStringLiteral("sent");
        ChatMedia media;
        media.url = QStringLiteral("https://cdn.example/%1.png").arg(i);
        media.width = 400;
        media.height = 300;
        m.media = media;
        ChatRowItem row;
        row.identity = QStringLiteral("m:") + m.clientMsgId;
        row.kind = ChatBodyKind::image;
        row.message = shareChatMessage(std::move(m));
        rows.append(std::make_shared<const ChatRowItem>(std::move(row)));
    }
    ChatRowModel model;
    model.apply(rows);
    CountingDelegate delegate(ovixSnowTheme());
    delegate.setWindowHeight(800);
    QListView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    LayoutFetcher fetcher;
    LayoutNoFiles files;
    ChatMediaRows media(fetcher, files);
    media.attach(delegate, view);
    view.resize(600, 800);
    view.show();
    view.doItemsLayout();
    // Called twice, because the first round may itself post work that runs only in the next one.
    layoutSettle();
    layoutSettle();

    // The view keeps the heights from its last layout, while the delegate computes them afresh for
    // the current width. The computed height is cut to a whole number, since the view works in
    // whole pixels.
    const auto heightsAgree = [&] {
        for (int i = 0; i < model.rowCount(); ++i)
            if (view.visualRect(model.index(i)).height() !=
                int(delegate.layoutOf(model.rowAt(i), view.viewport()->width())->height))
                return false;
        return true;
    };
    ASSERT_TRUE(heightsAgree());
    // Drops the questions of the first layout, which had to ask for the rows in any case.
    delegate.asked = 0;
    media.images().retry(*model.rowAt(7)->message); // the load-failure block's retry
    layoutSettle();
    layoutSettle();
    EXPECT_LT(delegate.asked, 10);
    EXPECT_TRUE(heightsAgree());

    // Whatever the new state's height, the list still agrees with its rows.
    fetcher.found = std::nullopt;
    media.images().retry(*model.rowAt(7)->message);
    layoutSettle();
    layoutSettle();
    EXPECT_TRUE(heightsAgree());
}

} // namespace
} // namespace orvane::test
