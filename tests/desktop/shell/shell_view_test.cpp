/*
 * Builds the real shell view and checks what a user would see: texts, sizes, focus, scrolling and
 * rendered pixels. The fixture's show() puts the view on screen over fresh ports; tests then find
 * children by object name, act on them with mouse and keys or through view->state(), and pass
 * changed inputs to setInputs(). The chat page is only lent to the view, so a test that supplies
 * one deletes it after the view is gone. The two ShellRowLook tests need no view and call the
 * layout and text functions directly. Where ORVANE_SNAPSHOT_DIR is read here, setting it also
 * saves a picture.
 */
#include "desktop/controls/dsk_elided_label.h"
#include "desktop/shell/dsk_first_frame.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_list_column_row.h"
#include "desktop/shell/dsk_rail.h"
#include "desktop/shell/dsk_search_box.h"
#include "desktop/shell/dsk_shell_view.h"
#include "desktop/shell/dsk_stage.h"
#include "run_task.h"
#include "ui/theme/ovix_theme.h"
#include "shot.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Preview and time are the same for all rows made here, so a test that needs a difference
// overrides them afterwards.
DskListEntry viewRow(const QString &key, const QString &title, int unread = 0)
{
    DskListEntry entry;
    entry.key = key;
    entry.title = title;
    entry.preview = QStringLiteral("下午三点对一下方案");
    entry.timeText = QStringLiteral("14:02");
    entry.unread = unread;
    return entry;
}

// One list with the cases a row can show: pinned, team with faces, muted, no unread, 99 unread,
// over 99, and a title too long for its row. Order and keys matter to other tests: the row menu
// test uses row 0, the move key test expects "t:design" right after "p:lin", and the search for
// "周" expects "p:zhou" among its hits.
QList<DskListEntry> viewRows()
{
    QList<DskListEntry> rows;
    DskListEntry pinned = viewRow(QStringLiteral("p:lin"), QStringLiteral("项目对接 · 林晓"), 3);
    pinned.pinned = true;
    rows.append(pinned);
    DskListEntry team = viewRow(QStringLiteral("t:design"), QStringLiteral("产品设计组"), 120);
    team.isTeam = true;
    // The stage head shows this count as "12 人", which the chat page test checks.
    team.memberCount = 12;
    team.faces = {{QStringLiteral("林"), {}}, {QStringLiteral("王"), {}}, {QStringLiteral("周"), {}},
                  {QStringLiteral("陈"), {}}};
    team.preview = QStringLiteral("周明：收到，我看完回复");
    rows.append(team);
    DskListEntry muted = viewRow(QStringLiteral("p:mute"), QStringLiteral("客户服务群"), 8);
    muted.muted = true;
    muted.preview = QStringLiteral("[图片]");
    muted.timeText = QStringLiteral("3/7");
    rows.append(muted);
    rows.append(viewRow(QStringLiteral("p:files"), QStringLiteral("文件传输助手")));
    rows.append(viewRow(QStringLiteral("p:zhou"), QStringLiteral("周明"), 99));
    rows.append(viewRow(QStringLiteral("p:wang"), QStringLiteral("王芳 一个很长很长很长很长很长的名字会被省略")));
    rows.append(viewRow(QStringLiteral("p:chen"), QStringLiteral("陈静")));
    rows.append(viewRow(QStringLiteral("p:li"), QStringLiteral("李雷")));
    return rows;
}

// A shell shown at the main window's minimum size, over in-memory ports.
class ShellViewTest : public ::testing::Test
{
protected:
    // The inputs are taken by value, so the ports set here do not appear in the caller's copy,
    // which tests later edit and pass to setInputs(). The size is fixed because several
    // expectations depend on it, and events are processed so that showing and layout are done
    // before the caller measures anything.
    DskDesktopShellView &show(DskDesktopShell inputs)
    {
        inputs.ports = createDskPortsFor();
        view = std::make_unique<DskDesktopShellView>(std::move(inputs));
        view->resize(1024, 620);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    // Searches the whole tree below the view by object name and type, and gives null when nothing
    // matches. Several tests use that null to prove that a part is absent. Look a widget up again
    // after a refresh, since the view may have rebuilt it.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return view->findChild<T *>(key);
    }

    std::unique_ptr<DskDesktopShellView> view;
};

// With no boards given, the shell falls back to its preview: messages pane, default list width of
// 280, fallback rail name and a stage without a conversation.
TEST_F(ShellViewTest, FreshPreviewShowsTheMessagesPaneAndTheEmptyStage)
{
    DskDesktopShellView &shell = show({});
    EXPECT_EQ(shell.listColumn()->width(), 280);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-list-title"))->text(), QStringLiteral("聊天"));
    EXPECT_EQ(find<DskRailAvatar>(QStringLiteral("dsk-nav-avatar"))->name(), QStringLiteral("欧"));
    EXPECT_TRUE(find<DskRailButton>(QStringLiteral("dsk-nav-messages"))->selected());
    EXPECT_FALSE(find<DskRailButton>(QStringLiteral("dsk-nav-contacts"))->selected());
    EXPECT_EQ(find(QStringLiteral("dsk-splitter"))->width(), 6);
    EXPECT_EQ(find(QStringLiteral("dsk-nav"))->width(), 64);
    ASSERT_TRUE(find(QStringLiteral("dsk-empty")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-empty-hint"))->text(), QStringLiteral("选一个会话，消息会在这里展开"));
}

// The frame the main window shows before a remembered account's shell is built has the shell's
// rail where the shell paints it, and nothing of the rail beyond it.
TEST_F(ShellViewTest, TheFirstFrameRailLiesUnderTheShellsRail)
{
    show({});
    const QImage shell = test::keepShot(view->grab().toImage(), QStringLiteral("shell-page.png"));
    // A new QImage has undefined pixels, so the comparison relies on paintDskFirstFrame() filling
    // the places sampled below.
    QImage first(shell.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&first);
        paintDskFirstFrame(painter, view->rect(), DskFirstPage::Shell, ovixSnowTheme().pageBg);
    }
    test::keepShot(first, QStringLiteral("shell-first-frame.png"));
    const int rail = find(QStringLiteral("dsk-nav"))->width();
    // With a rail 64 wide these are its left edge and its last column, 63, at mid height, and that
    // column again near the bottom of the 620 high window. Used as pixel positions, they match
    // widget coordinates at a device pixel ratio of 1.
    for (const QPoint &point : {QPoint(0, 300), QPoint(rail - 1, 300), QPoint(rail - 1, 610)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        // Colours are compared as names, so a failure prints readable hex values.
        EXPECT_EQ(QColor(first.pixel(point)).name().toStdString(), QColor(shell.pixel(point)).name().toStdString());
    }
    // Column 64 must differ from column 63; otherwise the painted rail would run on past the place
    // where the real one ends.
    EXPECT_NE(first.pixel(rail, 300), first.pixel(rail - 1, 300));
}

// An empty board has two texts: while it is loading the loading text wins, even though emptyText
// is set, and emptyText appears once loading is false.
TEST_F(ShellViewTest, ListPlaceholderFollowsTheThreadBoard)
{
    DskThreadBoard threads;
    threads.loading = true;
    threads.emptyText = QStringLiteral("还没有会话");
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-list-empty"))->text(), QStringLiteral("加载中"));
    inputs.threads->loading = false;
    view->setInputs(inputs);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-list-empty"))->text(), QStringLiteral("还没有会话"));
}

// The page belongs to the caller; the stage only holds it for a while. The QPointer turns null if
// anything deletes the widget, so the later ASSERT_TRUE(chat) checks notice a stage that destroyed
// it.
TEST_F(ShellViewTest, StageLendsTheChatPageAndGivesItBack)
{
    QPointer<QWidget> chat = new QLabel(QStringLiteral("chat"));
    DskThreadBoard threads;
    threads.rows = viewRows();
    threads.selectedKey = QStringLiteral("t:design");
    threads.chat = chat;
    DskDesktopShell inputs;
    inputs.threads = threads;
    inputs.teams = DskTeamBoard{};
    show(inputs);
    // The lookup returns the lent widget itself, so the stage puts the page into its own tree
    // under this name instead of wrapping or copying it.
    EXPECT_EQ(find(QStringLiteral("dsk-thread")), chat.data());
    // A team's head is 72 high and carries the member count and the more button; for the plain row
    // "p:zhou" further down it is 56, with no such button.
    EXPECT_EQ(find(QStringLiteral("dsk-thread-head"))->height(), 72);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-stage-members"))->text(), QStringLiteral("12 人"));
    ASSERT_TRUE(find(QStringLiteral("dsk-team-more")));

    // Rebuilds and closing the conversation must not destroy the live home's page.
    view->setInputs(inputs);
    inputs.threads->selectedKey = QStringLiteral("p:zhou");
    view->setInputs(inputs);
    EXPECT_EQ(find(QStringLiteral("dsk-thread-head"))->height(), 56);
    EXPECT_FALSE(find(QStringLiteral("dsk-team-more")));
    inputs.threads->selectedKey.reset();
    view->setInputs(inputs);
    ASSERT_TRUE(chat);
    EXPECT_TRUE(find(QStringLiteral("dsk-empty")));
    // Qt deletes a widget's children along with it, so the page survives this only if the view has
    // released it first.
    view.reset();
    ASSERT_TRUE(chat);
    // Nobody else owns the page any more, so the test deletes it.
    delete chat.data();
}

TEST_F(ShellViewTest, ContactsBadgeShowsPendingRequests)
{
    DskContactBoard contacts;
    contacts.pendingRequests = 3;
    DskDesktopShell inputs;
    inputs.contacts = contacts;
    show(inputs);
    auto *badge = find<DskRailBadge>(QStringLiteral("dsk-nav-contacts-badge"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->count(), 3);
    // The messages badge exists but stays hidden, so the requests are counted on the contacts
    // entry alone.
    EXPECT_FALSE(find<DskRailBadge>(QStringLiteral("dsk-nav-messages-badge"))->isVisible());
}

TEST_F(ShellViewTest, SearchBoxDrivesTheSearchStageAndAHitClickOpensItsRow)
{
    QStringList opened;
    DskThreadBoard threads;
    threads.rows = viewRows();
    threads.onOpen = [&opened](const QString &key) { opened.append(key); };
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    auto *field = find<DskSearchField>(QStringLiteral("dsk-search"));
    ASSERT_TRUE(field);
    EXPECT_FALSE(find(QStringLiteral("dsk-search-cancel"))->isVisible());

    // Focus is reported straight to the search state, so this test does not need an active window.
    view->state().search().onFocus(true);
    EXPECT_TRUE(find(QStringLiteral("dsk-search-blank")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-list-title"))->text(), QStringLiteral("搜索"));
    EXPECT_TRUE(find(QStringLiteral("dsk-search-cancel"))->isVisible());
    // Setting the text is enough to run the search: the first query finds nothing, the second
    // brings a chat group with one hit already active before any arrow key.
    field->setText(QStringLiteral("没有这个人"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-search-empty"))->text(), QStringLiteral("没有匹配"));
    field->setText(QStringLiteral("周"));
    ASSERT_TRUE(find(QStringLiteral("dsk-search-group-chat")));
    EXPECT_TRUE(find(QStringLiteral("dsk-hit-active")));
    // Hits are named by kind and row key, here "chat" and "p:zhou". The pointer is good for one
    // click, as the stage is rebuilt by it.
    QWidget *hit = find(QStringLiteral("dsk-hit-chat-p:zhou"));
    ASSERT_TRUE(hit);

    // The click rebuilds the stage from inside the hit's own handler.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, QPoint(hit->width() - 20, hit->height() / 2));
    QCoreApplication::processEvents();
    // Opening a hit also ends the search: the state leaves search mode, the field is emptied and
    // the result list is gone.
    EXPECT_EQ(opened, QStringList{QStringLiteral("p:zhou")});
    EXPECT_FALSE(view->state().search().searching());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(find(QStringLiteral("dsk-search-list")));
}

TEST_F(ShellViewTest, ShortcutsReachTheShellThroughTheWindow)
{
    DskThreadBoard threads;
    threads.rows = viewRows();
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    view->activateWindow();
    // Qt matches shortcuts against the active window, so without activation the key clicks below
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(find(QStringLiteral("dsk-search"))->hasFocus());
    EXPECT_TRUE(view->state().search().searching());
    // Escape is sent to the field, which has the focus since Ctrl+F, while Ctrl+N goes to the
    // window again.
    QTest::keyClick(find(QStringLiteral("dsk-search")), Qt::Key_Escape);
    EXPECT_FALSE(view->state().search().searching());
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(find(QStringLiteral("dsk-layer"))->isVisible());
}

// Arrows and Enter in a focused text field (a member filter, a name being edited) stay in the
// field; without a field in focus they move through the rows.
TEST_F(ShellViewTest, MoveKeysInAFocusedFieldStayInTheField)
{
    QStringList opened;
    DskThreadBoard threads;
    threads.rows = viewRows();
    threads.selectedKey = QStringLiteral("p:lin");
    threads.onOpen = [&opened](const QString &key) { opened.append(key); };
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    // A plain line edit inside the view stands for any text field the shell may host; the shell
    // knows nothing special about it.
    auto *filter = new QLineEdit(view.get());
    filter->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    int returns = 0;
    QObject::connect(filter, &QLineEdit::returnPressed, [&returns] { ++returns; });
    filter->setFocus();
    // Down, Up and Return would each move through or open rows if the shell took them. None may
    // reach onOpen, and the single Return has to arrive in the field.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})
        QTest::keyClick(filter, key);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    EXPECT_EQ(returns, 1) << "the field gets its Enter";

    // Without a field in focus the shell moves on to the next row.
    filter->clearFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);
    // The selection is still "p:lin", as onOpen only records, so one step down lands on the second
    // row of viewRows().
    EXPECT_EQ(opened, QStringList{QStringLiteral("t:design")});
}

// A highlight that moves to a row below the fold (a key, a notice) scrolls that row into view;
// a refresh that keeps the highlight leaves the scroll where the user put it.
TEST_F(ShellViewTest, AMovedHighlightScrollsItsRowIntoView)
{
    DskThreadBoard threads;
    // Forty rows are far more than a window 620 high can show, so row 39 starts out of sight while
    // row 0 is highlighted.
    for (int i = 0; i < 40; ++i)
        threads.rows.append(viewRow(QStringLiteral("p:%1").arg(i), QStringLiteral("会话 %1").arg(i)));
    threads.selectedKey = QStringLiteral("p:0");
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    DskRowList *list = view->listColumn()->rowList();
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);

    threads.selectedKey = QStringLiteral("p:39");
    // The inputs hold their own copy of the board, so a changed board has to be assigned again
    // before it is passed on.
    inputs.threads = threads;
    view->setInputs(inputs);
    QCoreApplication::processEvents();
    const QRect last = list->visualRect(list->model()->index(39, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "the highlighted row is on screen";

    // Stands for the user scrolling back to the top. The highlight is still row 39, so the next
    // refresh with the same inputs must not scroll.
    list->verticalScrollBar()->setValue(0);
    view->setInputs(inputs);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "the same highlight does not pull the list back";
}

TEST_F(ShellViewTest, ALongThreadTitleEndsInAnEllipsis)
{
    // Seven characters repeated twelve times give 84, too many for the head at this window width.
    const QString longTitle = QStringLiteral("一个很长的群名").repeated(12);
    DskThreadBoard threads;
    threads.rows = {viewRow(QStringLiteral("p:long"), longTitle)};
    threads.selectedKey = QStringLiteral("p:long");
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    auto *title = dynamic_cast<DskElidedLabel *>(find<QLabel>(QStringLiteral("dsk-stage-title")));
    ASSERT_NE(title, nullptr);
    // text() keeps the full title; only shownText() is shortened. Its width is measured in the
    // label's own font and must fit the label.
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->shownText()), title->width());
    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty())
        view->grab().save(QDir(folder).filePath(QStringLiteral("thread-head-long-title.png")));
}

// How many pixels of the area are the danger red.
int dangerPixels(const QImage &image, const QRect &area)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts when its red exceeds the larger of green and blue by more than 60.
            // Red 220, green 60, blue 50 gives 160 and counts; any grey gives 0, and a pale edge
            // pixel of 240, 190, 190 gives 50, so neither does. The comparison adds 0 or 1.
            found += pixel.red() - std::max(pixel.green(), pixel.blue()) > 60;
        }
    return found;
}

TEST_F(ShellViewTest, TheRowMenuShowsDeleteInRed)
{
    DskThreadBoard threads;
    threads.rows = viewRows();
    threads.onMenu = [](const QString &, DskThreadMenu) {};
    DskDesktopShell inputs;
    inputs.threads = threads;
    show(inputs);
    auto *rows = find<QListView>(QStringLiteral("dsk-rows"));
    ASSERT_TRUE(rows);
    const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
    // -1 means not measured, which differs from a measured 0. The final check on stickRed
    // therefore also fails when that entry is missing from the menu.
    int deleteRed = -1;
    int stickRed = -1;
    // Looked at while it is up, then closed: the menu may run its own loop.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        const QImage picture = menu->grab().toImage();
        if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty())
            picture.save(QDir(folder).filePath(QStringLiteral("row-menu.png")));
        for (QAction *action : menu->actions()) {
            // The area is cut to the picture, since reading a pixel outside a QImage is invalid.
            const QRect area = menu->actionGeometry(action).intersected(picture.rect());
            if (action->objectName() == QStringLiteral("dsk-menu-delete"))
                deleteRed = dangerPixels(picture, area);
            if (action->objectName() == QStringLiteral("dsk-menu-stick"))
                stickRed = dangerPixels(picture, area);
        }
        menu->close();
    });
    // visualRect() and the viewport use the same coordinates, so the row's centre can be sent to
    // the viewport unchanged; the global position tells where on screen the menu was asked for.
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(rows->viewport(), &press);
    ASSERT_TRUE(test::spinUntil([&] { return deleteRed >= 0; }));
    // More than ten pixels, so that a stray one cannot pass for red text, while the stick entry
    // must have none at all.
    EXPECT_GT(deleteRed, 10);
    EXPECT_EQ(stickRed, 0);
}

// Pill and mute mark are decided separately: the pill follows the unread count, the mark follows
// the muted argument, and a row may have both. The count is written out up to 99; 100 becomes
// "99+", and 0 gives no text and no pill.
TEST(ShellRowLook, UnreadPillAndMuteMark)
{
    struct Case
    {
        int unread;
        bool muted;
        QString text;
        bool pill;
        bool mark;
    };
    const QList<Case> cases = {
        {0, false, QString(), false, false},
        {0, true, QString(), false, true},
        {99, false, QStringLiteral("99"), true, false},
        {100, true, QStringLiteral("99+"), true, true},
    };
    for (const Case &c : cases) {
        DskListEntry entry;
        entry.unread = c.unread;
        EXPECT_EQ(dskUnreadText(c.unread), c.text);
        const DskRowLayout layout = dskRowLayout(QRectF(0, 0, 280, kDskRowHeight), entry, c.muted, 10, 50);
        EXPECT_EQ(!layout.pill.isEmpty(), c.pill) << c.unread;
        EXPECT_EQ(!layout.mutedMark.isEmpty(), c.mark) << c.unread;
        if (c.pill) {
            EXPECT_EQ(layout.pill.height(), 16);
            // Never narrower than it is high, so a single digit still gets a full round pill. The
            // right edge stays 12 short of the row's end, at 268 or less.
            EXPECT_GE(layout.pill.width(), 16);
            EXPECT_LE(layout.pill.right(), 280 - 12);
        }
    }
}

// With no faces the team gets one made from the first character of its title, or "·" when the
// title is empty too. Twelve faces are cut to nine.
TEST(ShellRowLook, TeamFacesFallBackToTheTitle)
{
    DskListEntry team;
    team.isTeam = true;
    team.title = QStringLiteral("产品设计组");
    EXPECT_EQ(dskSessionGroupFaces(team).size(), 1);
    EXPECT_EQ(dskSessionGroupFaces(team).first().text, QStringLiteral("产"));
    team.title.clear();
    EXPECT_EQ(dskSessionGroupFaces(team).first().text, QStringLiteral("·"));
    for (int i = 0; i < 12; ++i)
        team.faces.append({QString::number(i), {}});
    EXPECT_EQ(dskSessionGroupFaces(team).size(), 9);
}

// Set ORVANE_SNAPSHOT_DIR to look at the shell with conversations and with the empty stage.
TEST_F(ShellViewTest, Shots)
{
    // The label has no parent and stays the test's own, so it is deleted at the end, after the
    // view has let go of it.
    auto *chat = new QLabel(QStringLiteral("（聊天页）"));
    chat->setAlignment(Qt::AlignCenter);
    DskThreadBoard threads;
    threads.rows = viewRows();
    threads.selectedKey = QStringLiteral("t:design");
    threads.chat = chat;
    threads.onMenu = [](const QString &, DskThreadMenu) {};
    DskContactBoard contacts;
    contacts.pendingRequests = 2;
    DskDesktopShell inputs;
    inputs.threads = threads;
    inputs.contacts = contacts;
    inputs.teams = DskTeamBoard{};
    show(inputs);
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("shell-rows.png")));
    // Without a selected key the same rows are drawn beside the empty stage.
    inputs.threads->selectedKey.reset();
    view->setInputs(inputs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("shell-empty.png")));
    view->state().search().onFocus(true);
    view->listColumn()->searchBox()->field()->setText(QStringLiteral("组"));
    // Moves the active hit one step on, so the picture shows a search in use.
    view->state().search().step(1, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("shell-search.png")));
    // The search is ended first, so that the stage can show the version page and not the results.
    view->state().search().clear();
    view->state().list().openVersion();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("shell-about.png")));
    view.reset();
    delete chat;
}

// Builds are counted to tell a refresh, which must keep the page, from a new visit, which must
// build another.
TEST_F(ShellViewTest, TheNewFriendsPaneIsMadeOncePerVisitNotOnEveryRefresh)
{
    int made = 0;
    DskDesktopShell inputs;
    inputs.newFriendsBuilder = [&made] {
        ++made;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("new-friends-probe"));
        return page;
    };
    DskContactBoard contacts;
    inputs.contacts = contacts;
    show(inputs);
    // Raising the counter is what opens the new friends pane, here and again at the end with 2.
    inputs.friendRequestOpens = 1;
    view->state().setInputs(inputs);
    QCoreApplication::processEvents();
    ASSERT_EQ(made, 1);
    QPointer<QWidget> page = find(QStringLiteral("new-friends-probe"));
    ASSERT_TRUE(page);

    // Every change of the home's inputs refreshes the shell; the pane and its loaded list stay.
    contacts.pendingRequests = 3;
    inputs.contacts = contacts;
    view->state().setInputs(inputs);
    view->state().setInputs(inputs);
    // Deletions requested with deleteLater() wait for the event loop. They are carried out here,
    // so a page that a refresh had wrongly discarded would already be null in the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(page);

    // Leaving the pane ends the visit, and the shell deletes the page it got from the builder; a
    // builder must therefore return a new widget on every call.
    view->state().list().selectPane(DskPane::messages);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
    inputs.friendRequestOpens = 2;
    view->state().setInputs(inputs);
    EXPECT_EQ(made, 2);
}

} // namespace
} // namespace orvane
