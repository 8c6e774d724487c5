/*
 * Follows dragged files from the widget events to the list of paths handed on. Label and answer
 * functions are checked on their own first, then the collector that waits for path readers under a
 * time limit, then the drop host with its overlay, and last the service that reports drops as a
 * signal. The host tests send Qt drag events by hand, in the order enter, move, then leave or
 * drop. Time is manual where a limit matters, so no test waits for a real timeout.
 */
#include "desktop/ports/dsk_drop_service.h"
#include "shot_font.h"
#include "desktop/shell/dsk_drop_host.h"
#include "desktop/shell/dsk_drop_overlay.h"
#include "desktop/shell/dsk_drop_paths.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {
namespace {

TEST(DskDropLabels, ChipAndTargetLines)
{
    // Blank names are dropped before counting, so a blank beside "C:\\docs\\a.png" gives the
    // single-file label, and its directory is cut off. A name that ends in a separator has nothing
    // left after the cut and becomes "file"; no usable name at all gives the general word.
    const std::pair<QStringList, QString> chips[] = {
        {{}, QStringLiteral("文件")},
        {{QStringLiteral("  ")}, QStringLiteral("文件")},
        {{QStringLiteral("a.png")}, QStringLiteral("a.png")},
        {{QStringLiteral("a.png"), QStringLiteral("b.txt"), QStringLiteral("c.pdf")}, QStringLiteral("a.png 等 3 个文件")},
        {{QStringLiteral(" "), QStringLiteral("C:\\docs\\a.png")}, QStringLiteral("a.png")},
        {{QStringLiteral("dir/")}, QStringLiteral("file")},
    };
    for (const auto &[names, label] : chips)
        EXPECT_EQ(dskDropChipLabel(names), label) << names.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(dskDropTargetLine(QString()), QStringLiteral("文件将发送到「当前会话」"));
    EXPECT_EQ(dskDropTargetLine(QStringLiteral("  ")), QStringLiteral("文件将发送到「当前会话」"));
    EXPECT_EQ(dskDropTargetLine(QStringLiteral(" 设计组 ")), QStringLiteral("文件将发送到「设计组」"));
    // A margin of 10 on every side: 300 - 20 = 280 and 200 - 20 = 180.
    EXPECT_EQ(dskDropOverlayPanel(QSizeF(300, 200)), QRectF(10, 10, 280, 180));
}

TEST(DskDropLabels, AnswerOperation)
{
    // Copy wins wherever it is offered and move is the second choice. IgnoreAction has two
    // meanings here: as the offer it still gets a copy, as the answer it refuses the drop, which
    // is what a link alone gets.
    EXPECT_EQ(dskDropAnswer(Qt::IgnoreAction), Qt::CopyAction) << "a source that offers nothing";
    EXPECT_EQ(dskDropAnswer(Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(dskDropAnswer(Qt::MoveAction), Qt::MoveAction);
    EXPECT_EQ(dskDropAnswer(Qt::LinkAction), Qt::IgnoreAction);
}

// A reader the test answers by hand (or never).
struct HeldReader
{
    DskDropPathSink onPath;
    std::function<void()> onDone;
};

// Shares the HeldReader with the test, so the callbacks stored when the collector calls the reader
// can be fired later, in whatever order the test picks.
DskDropReader heldReader(const std::shared_ptr<HeldReader> &held)
{
    return [held](DskDropPathSink onPath, std::function<void()> onDone) {
        held->onPath = std::move(onPath);
        held->onDone = std::move(onDone);
    };
}

// Answers inside the call itself and leaves onDone unused, so a path, or nullopt, must be enough
// to count as an answer.
DskDropReader answering(std::optional<QString> path)
{
    return [path](DskDropPathSink onPath, std::function<void()>) { onPath(path); };
}

TEST(DskDropCollect, ASilentReaderDelaysTheDropByItsLimitOnly)
{
    ManualTime time;
    auto slow = std::make_shared<HeldReader>();
    auto silent = std::make_shared<HeldReader>();
    auto failing = std::make_shared<HeldReader>();
    // Mixes the ways a reader can behave: a late answer, silence, an empty function, an immediate
    // path, an immediate nullopt and an end without a path.
    QList<DskDropReader> readers{heldReader(slow),   heldReader(silent), DskDropReader(),
                                 answering(QStringLiteral("  /tmp/b.txt  ")), answering(std::nullopt),
                                 heldReader(failing)};
    // The readers have to be called before this returns: the next line fires failing->onDone, and
    // calling an empty std::function throws.
    Started<QStringList> collecting(dskCollectDropPaths(readers, time));
    // Ends this reader without a path. Once slow answers too, silent is the one reader still open.
    failing->onDone();
    slow->onPath(QStringLiteral("/tmp/a.png"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(collecting.done()) << "one reader has not answered";

    // One millisecond short of the limit: 1499 keeps the collection waiting, and the next one
    // makes 1500 and ends it.
    time.advance(std::chrono::milliseconds(1499));
    QCoreApplication::processEvents();
    EXPECT_FALSE(collecting.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(collecting.waitDone());
    EXPECT_EQ(*collecting.value(), (QStringList{QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/a.png")}))
        << "trimmed, in the order they arrived";

    silent->onPath(QStringLiteral("/tmp/late.txt")); // after the collection returned: lost, harmlessly
    // The timeout must not leave a timer behind on the shared clock.
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(DskDropCollect, NoReadersNoWait)
{
    // Empty functions are skipped, so there is nothing to wait for and the task ends without time
    // being advanced.
    EXPECT_TRUE(runTask(dskCollectDropPaths({DskDropReader(), DskDropReader()})).isEmpty());
}

// The caller owns the result; the drag events merely point to it.
QMimeData *dragOf(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The web link has no local path, so four addresses must give three names and three paths.
const QList<QUrl> kThreeFilesAndALink = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/c.pdf")),
                                         QUrl(QStringLiteral("https://example.org/page"))};

class DskDropHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage = new QLabel(QStringLiteral("（聊天页）"));
        stage->setAlignment(Qt::AlignCenter);
        // The host takes the stage as its content and reports through a callback into the
        // fixture's drops, with its time limits on the manual clock.
        host = new DskDropHost(stage, title, [this](const DskDrop &drop) { drops.append(drop); }, time);
        host->resize(720, 480);
        host->show();
        QCoreApplication::processEvents();
    }
    // Runs while the fixture's members still exist, so the callback that captured this stays valid
    // for as long as the host does.
    void TearDown() override { delete host; }

    // Records whether the host accepted the drag; data has to outlive the call, because the event
    // does not own it.
    void enter(const QMimeData *data)
    {
        QDragEnterEvent event(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host, &event);
        entered = event.isAccepted();
    }
    // Offers both copy and move, so each call also checks that the host settles on copy.
    void move(const QMimeData *data)
    {
        QDragMoveEvent event(QPoint(120, 120), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host, &event);
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(host, &event);
    }
    void drop(const QMimeData *data)
    {
        QDropEvent event(QPointF(120, 120), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host, &event);
    }
    // Finds a label of the overlay by its objectName.
    QLabel *overlayPart(const char *key) const { return host->overlay()->findChild<QLabel *>(QLatin1String(key)); }

    ManualTime time;
    QString title = QStringLiteral("设计组");
    QLabel *stage = nullptr;
    DskDropHost *host = nullptr;
    QList<DskDrop> drops;
    bool entered = false;
};

TEST_F(DskDropHostTest, OverlayNamesEachDraggedFileOnceAndForgetsOnLeave)
{
    std::unique_ptr<QMimeData> data(dragOf(kThreeFilesAndALink));
    enter(data.get());
    EXPECT_TRUE(entered);
    EXPECT_TRUE(host->hovering());
    EXPECT_TRUE(host->overlay()->isVisible());
    EXPECT_EQ(host->overlay()->geometry(), host->rect());
    move(data.get());
    move(data.get()); // the move repeats while the pointer moves
    // Two moves came after the enter; names gathered anew on each event would pile up beyond 3.
    EXPECT_EQ(host->names().size(), 3);
    EXPECT_EQ(overlayPart("dsk-drop-file")->text(), QStringLiteral("a.png 等 3 个文件"));
    EXPECT_EQ(overlayPart("dsk-drop-release")->text(), QStringLiteral("松开即可发送"));
    EXPECT_EQ(overlayPart("dsk-drop-target")->text(), QStringLiteral("文件将发送到「设计组」"));

    leave();
    EXPECT_FALSE(host->hovering());
    EXPECT_FALSE(host->overlay()->isVisible());
    EXPECT_TRUE(host->names().isEmpty());
    EXPECT_TRUE(drops.isEmpty());
}

TEST_F(DskDropHostTest, DropHandsOnOnlyTheFilePaths)
{
    std::unique_ptr<QMimeData> data(dragOf(kThreeFilesAndALink));
    enter(data.get());
    move(data.get());
    drop(data.get());
    // The paths may arrive through the event loop, so the test waits for the callback before it
    // looks at them.
    ASSERT_TRUE(spinUntil([this] { return !drops.isEmpty(); }));
    EXPECT_EQ(drops.first().paths, (QStringList{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.txt"),
                                                QStringLiteral("/tmp/c.pdf")}));
    // A drop ends the hover by itself; no leave event is sent here.
    EXPECT_FALSE(host->hovering());
    EXPECT_TRUE(host->names().isEmpty());

    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QStringLiteral("just text"));
    enter(text.get());
    EXPECT_FALSE(entered) << "only file addresses are taken";
    EXPECT_FALSE(host->hovering());
}

TEST(DskDropPort, DropsWithoutAPathNeverReachTheStream)
{
    DskPluginDropService port;
    QList<DskDrop> reported;
    QObject::connect(&port, &IDropService::dropped, [&reported](const DskDrop &drop) { reported << drop; });
    // Declared after port and so destroyed before it, which keeps the service alive for as long as
    // its host.
    std::unique_ptr<QWidget> host(port.host(new QLabel, QString()));
    ASSERT_NE(qobject_cast<DskDropHost *>(host.get()), nullptr);
    host->show();

    // The mime data is freed when this returns, so a host must take the addresses out while it
    // handles the event.
    auto dropOn = [&host](const QList<QUrl> &urls) {
        std::unique_ptr<QMimeData> data(dragOf(urls));
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Straight to the handler: without a drag in progress the application routes no drop.
        static_cast<QObject *>(host.get())->event(&event);
    };
    // A link alone yields an empty path list, and that must not be reported as a drop.
    dropOn({QUrl(QStringLiteral("https://example.org/x"))});
    EXPECT_TRUE(reported.isEmpty());
    dropOn({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    ASSERT_EQ(reported.size(), 1) << "files that answer at once are handed on at once";
    EXPECT_EQ(reported.first().paths, QStringList{QStringLiteral("/tmp/x.txt")});
}

// Set ORVANE_SNAPSHOT_DIR to look at the drop overlay over the stage.
TEST_F(DskDropHostTest, Shots)
{
    const ShotFont shotFont;
    const QFont &font = shotFont.font();
    host->overlay()->setFont(font);
    std::unique_ptr<QMimeData> data(dragOf(kThreeFilesAndALink));
    enter(data.get());
    move(data.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(*host, QStringLiteral("drop-overlay.png")));
    // A blank title is the case in which the target line falls back to the current conversation.
    host->setTitle(QStringLiteral("  "));
    // Clears the three earlier names, so the second picture shows the single-file label.
    leave();
    std::unique_ptr<QMimeData> one(dragOf({QUrl::fromLocalFile(QStringLiteral("/tmp/季度报告.xlsx"))}));
    enter(one.get());
    move(one.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(*host, QStringLiteral("drop-overlay-one.png")));
}

} // namespace
} // namespace orvane::test
