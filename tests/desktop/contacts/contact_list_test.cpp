/*
 * Tests the desktop contact list at three levels: the functions that group people into lettered
 * sections and lines, the list widget alone, and the widget inside the desktop shell. People go
 * through dskContactSections and dskContactLines before the model takes them in setLines. Both
 * fixtures hand out callbacks that write into fixture members, which the tests read after a click,
 * a menu action or a direct call. Showing a widget or switching panes is followed by a pump before
 * state is read. The expected offsets rest on 28 pixels for a section header and 58 for a person.
 */
#include "ui/theme/app_colors.h"
#include "core/base/brand.h"
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "desktop/panes/contacts/dsk_contact_list_parts.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Runs several passes so that work set off by one pass can be handled in the next. It waits for no
// condition, so anything that needs real time to elapse may still be pending on return.
void contactListPump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// An empty letter leaves the grouping to work it out from the name, as with 张三, who lands under Z.
DskPerson contactListPerson(const QString &accid, const QString &name, const QString &letter = {},
                            const QString &sortKey = {}, bool starred = false)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.sectionLetter = letter;
    person.sortKey = sortKey;
    person.starred = starred;
    return person;
}

QStringList contactListLetters(const QList<DskContactSection> &sections)
{
    QStringList letters;
    for (const DskContactSection &section : sections)
        letters.append(section.letter);
    return letters;
}

QStringList contactListNames(const DskContactSection &section)
{
    QStringList names;
    for (const DskPerson &person : section.items)
        names.append(person.name);
    return names;
}

// Bob is starred, so he appears under ★ and not again under B. Zed's lower-case b is folded into
// B, and é is not a plain A to Z letter, so Émile joins 数字3 under #, which comes last although its
// character code is below that of the letters.
TEST(ContactListSections, StarredFirstOnceThenLettersWithHashLast)
{
    const QList<DskPerson> people = {
        contactListPerson(QStringLiteral("h1"), QStringLiteral("数字3"), QStringLiteral("#")),
        contactListPerson(QStringLiteral("s1"), QStringLiteral("Bob"), QStringLiteral("B"), QStringLiteral("bob"), true),
        contactListPerson(QStringLiteral("z1"), QStringLiteral("张三")),
        contactListPerson(QStringLiteral("b2"), QStringLiteral("Bea"), QStringLiteral("B"), QStringLiteral("k")),
        contactListPerson(QStringLiteral("b1"), QStringLiteral("Ben"), QStringLiteral("B"), QStringLiteral("k")),
        contactListPerson(QStringLiteral("b0"), QStringLiteral("Zed"), QStringLiteral("b"), QStringLiteral("a")),
        contactListPerson(QStringLiteral("e1"), QStringLiteral("Émile"), QStringLiteral("é")),
    };
    const QList<DskContactSection> sections = dskContactSections(people);
    EXPECT_EQ(contactListLetters(sections),
              (QStringList{QStringLiteral("★"), QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("#")}));
    // The starred title contains the brand's display name, so the expected text is built from the
    // current brand too.
    EXPECT_EQ(sections.at(0).title(), Brand::current().displayName + QStringLiteral("朋友"));
    EXPECT_EQ(contactListNames(sections.at(0)), QStringList{QStringLiteral("Bob")});
    // By sort key first; the same key falls back to the name.
    EXPECT_EQ(contactListNames(sections.at(1)),
              (QStringList{QStringLiteral("Zed"), QStringLiteral("Bea"), QStringLiteral("Ben")}));
    EXPECT_EQ(sections.at(1).title(), QStringLiteral("B"));
    // Neither of the two has a sort key, so the name decides and Émile comes first although he was
    // added last.
    EXPECT_EQ(contactListNames(sections.at(3)), (QStringList{QStringLiteral("Émile"), QStringLiteral("数字3")}));
    EXPECT_TRUE(dskContactSections({}).isEmpty());
}

TEST(ContactListSections, OffsetOfASectionHeader)
{
    const QList<DskContactSection> sections = {
        {QStringLiteral("A"), {contactListPerson("a1", "A1"), contactListPerson("a2", "A2")}, {}},
        {QStringLiteral("C"), {contactListPerson("c1", "C1")}, {}},
        {QStringLiteral("D"), {contactListPerson("d1", "D1")}, {}},
    };
    EXPECT_EQ(dskContactOffset(QStringLiteral("A"), sections), 0);
    // Two headers and three people lie above D: 56 + 174 = 230. D's own header is not counted,
    // because the offset is that of its top edge.
    EXPECT_EQ(dskContactOffset(QStringLiteral("D"), sections), 2 * 28 + 58 * 3);
    // A letter without a section gives 0, the same as the first section, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(dskContactOffset(QStringLiteral("Q"), sections), 0);
}

TEST(ContactListSections, PendingBadgeText)
{
    // Zero and negative counts give an empty text. 99 is the last count written out, and from 100
    // on the text stays at 99+.
    const QList<std::pair<int, QString>> cases = {
        {0, QString()}, {-2, QString()}, {1, "1"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
    for (const auto &[count, text] : cases)
        EXPECT_EQ(dskContactBadgeText(count), text) << count;
}

// Gives the model two further lists and requires its rows to match each one exactly without a
// modelReset. A reset makes an attached view drop its selection and current item, so the
// difference has to arrive as row and data changes.
TEST(ContactListModel, NewPeopleArriveAsSmallChangesNotAReset)
{
    DskContactListModel model;
    const auto keys = [&model] {
        QStringList out;
        for (const DskContactLineRef &line : model.lines())
            out.append(line->key);
        return out;
    };
    const auto keysOf = [](const QList<DskContactLineRef> &lines) {
        QStringList out;
        for (const DskContactLineRef &line : lines)
            out.append(line->key);
        return out;
    };
    model.setLines(dskContactLines(dskContactSections(
        {contactListPerson("a1", "A1", "A"), contactListPerson("b1", "B1", "B"), contactListPerson("c1", "C1", "C")})));
    // The spies start after the first fill, so only the two later steps are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QList<QList<DskPerson>> steps = {
        // b1 renamed, d1 added, a1 starred (moves to the top), c1 gone.
        {contactListPerson("a1", "A1", "A", {}, true), contactListPerson("b1", "B1 new", "B"),
         contactListPerson("d1", "D1", "D"), contactListPerson("d2", "D2", "D")},
        {contactListPerson("d2", "D2", "A"), contactListPerson("b1", "B1 new", "B"), contactListPerson("e1", "E1", "#")},
    };
    // In the second step d2 moves from section D to A, a1 and d1 go and e1 arrives under #, so one
    // setLines call has to cope with a move, removals and an insertion together.
    for (const QList<DskPerson> &people : steps) {
        const QList<DskContactLineRef> next = dskContactLines(dskContactSections(people));
        model.setLines(next);
        EXPECT_EQ(keys(), keysOf(next));
        // A person's line key is p: plus the accid. b1 is in both steps, so the lookup has a row
        // to find each time.
        EXPECT_EQ(model.lineAt(model.rowOf(QStringLiteral("p:b1")))->text, QStringLiteral("B1 new"));
    }
    EXPECT_EQ(resets.count(), 0);
    // b1 keeps its key but changes its text in the first step, which has to show up as a data
    // change on the row.
    EXPECT_GE(changes.count(), 1);
}

// The pane alone, with every action recorded.
class ContactListTest : public ::testing::Test
{
protected:
    // Pumps after showing, so geometry and visibility can be read on return. A second call
    // destroys the previous pane, and pointers to its widgets with it. The 400 pixel height limits
    // how far the index test can scroll.
    DskContactList &make(QList<DskPerson> people, int pending = 0, bool loading = false)
    {
        pane = std::make_unique<DskContactList>(SkinPalette::snow(), inputs(std::move(people), pending, loading));
        pane->resize(280, 400);
        pane->show();
        contactListPump();
        return *pane;
    }

    // The callbacks write into the fixture, so inputs built later for setInputs go on recording
    // into the same lists.
    DskContactListInputs inputs(QList<DskPerson> people, int pending = 0, bool loading = false)
    {
        DskContactListInputs in;
        in.people = std::move(people);
        in.pending = pending;
        in.loading = loading;
        in.emptyText = QStringLiteral("还没有联络人");
        in.onOpen = [this](const DskPerson &person) { opened.append(person.accid); };
        in.onMessage = [this](const DskPerson &person) { messaged.append(person.accid); };
        in.onOpenNewFriends = [this] { ++newFriendsOpens; };
        return in;
    }

    // Returns the page on show, found through the pane's stacked layout, or null when there is no
    // such layout.
    QWidget *body() const
    {
        auto *stack = pane->findChild<QStackedLayout *>();
        return stack ? stack->currentWidget() : nullptr;
    }

    // The point is in viewport coordinates, so clicks and events must go to the viewport and not
    // to the list itself. The accid has to belong to someone in the list.
    QPoint rowCentre(const QString &accid) const
    {
        DskContactListView *list = pane->list();
        const int row = list->lines()->rowOf(QStringLiteral("p:") + accid);
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    // sendEvent delivers at once and returns only when the event is handled, so a menu that ran a
    // blocking loop of its own would hold the test here. The menu is read after the pump.
    QMenu *openMenuOn(const QString &accid)
    {
        const QPoint at = rowCentre(accid);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->list()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(pane->list()->viewport(), &event);
        contactListPump();
        return pane->list()->menu();
    }

    std::unique_ptr<DskContactList> pane;
    QStringList opened;
    QStringList messaged;
    int newFriendsOpens = 0;
};

// Three people for each of eight letters, with accids a0 to h2. A section is 28 + 3 * 58 = 202
// pixels tall and the whole list 1616, far more than the test windows can show.
QList<DskPerson> contactListCrowd()
{
    QList<DskPerson> people;
    for (const QChar letter : QStringLiteral("ABCDEFGH")) {
        for (int i = 0; i < 3; ++i)
            people.append(contactListPerson(QString(letter).toLower() + QString::number(i),
                                            QString(letter) + QStringLiteral("友") + QString::number(i), letter));
    }
    return people;
}

TEST_F(ContactListTest, BodyFollowsLoadingAndPeople)
{
    make({}, 0, true);
    EXPECT_EQ(body()->objectName(), QStringLiteral("dsk-contacts-loading"));
    // People outrank the loading flag: the list appears although loading is still true.
    pane->setInputs(inputs({contactListPerson("a", "Ann")}, 0, true));
    EXPECT_EQ(body(), pane->list()->parentWidget());
    DskContactListModel *lines = pane->list()->lines();
    // One person makes two rows, the header and Ann. Her header is A although no letter was given.
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->index(0).data(DskContactListModel::KeyRole).toString(), QStringLiteral("dsk-contact-section-A"));
    EXPECT_EQ(lines->index(1).data(DskContactListModel::KeyRole).toString(), QStringLiteral("dsk-contact-a"));
    pane->setInputs(inputs({}, 0, false));
    // This has to stop the test on failure, since the cast below is valid only for the empty
    // label.
    ASSERT_EQ(body()->objectName(), QStringLiteral("dsk-contacts-empty"));
    EXPECT_EQ(static_cast<QLabel *>(body())->text(), QStringLiteral("还没有联络人"));
}

TEST_F(ContactListTest, NewFriendsEntryShowsThePendingCountAndOpensTheRequests)
{
    make({contactListPerson("a", "Ann")}, 0);
    auto *badge = pane->findChild<DskContactBadge *>(QStringLiteral("dsk-new-friends-badge"));
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible());
    pane->setInputs(inputs({contactListPerson("a", "Ann")}, 120));
    // The badge pointer was taken before setInputs, so the update has to reuse the same badge
    // widget. A count of 120 is capped to 99+.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("99+"));
    EXPECT_GE(badge->width(), 16);
    QTest::mouseClick(pane->findChild<QWidget *>(QStringLiteral("dsk-new-friends")), Qt::LeftButton, {},
                      QPoint(30, 20));
    EXPECT_EQ(newFriendsOpens, 1);
}

TEST_F(ContactListTest, ClickOpensThePersonAndTheMenuMessagesOrOpens)
{
    make({contactListPerson("ann", "Ann"), contactListPerson("bo", "Bo")});
    QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {}, rowCentre(QStringLiteral("bo")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("bo")});

    QMenu *menu = openMenuOn(QStringLiteral("ann"));
    ASSERT_TRUE(menu);
    // The action is found by object name and triggered directly, so the test does not depend on
    // where the menu lays out its entries.
    menu->findChild<QAction *>(QStringLiteral("dsk-contact-menu-message"))->trigger();
    EXPECT_EQ(messaged, QStringList{QStringLiteral("ann")});

    menu = openMenuOn(QStringLiteral("ann"));
    ASSERT_TRUE(menu);
    menu->findChild<QAction *>(QStringLiteral("dsk-contact-menu-profile"))->trigger();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("bo"), QStringLiteral("ann")}));

    // Closing without a choice runs nothing.
    menu = openMenuOn(QStringLiteral("bo"));
    ASSERT_TRUE(menu);
    menu->close();
    contactListPump();
    // Still the click on bo and the profile action for ann, plus the one message from before.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(messaged.size(), 1);
}

TEST_F(ContactListTest, IndexLetterJumpsToItsSectionCappedAtTheEnd)
{
    make(contactListCrowd());
    ASSERT_EQ(pane->indexBar()->letters().size(), 8);
    QTest::mouseClick(pane->findChild<QWidget *>(QStringLiteral("dsk-index-C")), Qt::LeftButton);
    // A and B lie above C, two headers and six people: 56 + 348 = 404.
    EXPECT_EQ(pane->list()->verticalScrollBar()->value(), 2 * 28 + 58 * 6);
    QTest::mouseClick(pane->findChild<QWidget *>(QStringLiteral("dsk-index-H")), Qt::LeftButton);
    QScrollBar *bar = pane->list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // H starts at 7 * 202 = 1414. The bar ends before that, so H cannot reach the top and the jump
    // really was cut short at the maximum.
    EXPECT_LT(bar->maximum(), 7 * (28 + 58 * 3));
}

// The contacts pane inside the shell, over a contact board.
class ContactListShellTest : public ::testing::Test
{
protected:
    // Builds a complete set of inputs on each call, with callbacks that record into the same
    // fixture members. A second set can therefore replace the first through setInputs without
    // losing earlier records.
    DskDesktopShell shellInputs(QList<DskPerson> people, int pending = 0, QList<DskListEntry> rows = {})
    {
        DskContactBoard board;
        board.people = std::move(people);
        board.pendingRequests = pending;
        board.onOpenFriendRequests = [this] { ++requestOpens; };
        // The result is the key of the thread to open, which the shell hands on to the thread
        // board's onOpen. The person is taken by value, so the coroutine keeps its own copy.
        board.onMessage = [this](DskPerson person) -> QCoro::Task<std::optional<QString>> {
            messaged.append(person.accid);
            co_return QStringLiteral("p:") + person.accid;
        };
        DskThreadBoard threads;
        threads.rows = std::move(rows);
        threads.onOpen = [this](const QString &key) { openedThreads.append(key); };
        DskDesktopShell inputs;
        inputs.ports = createDskPortsFor();
        inputs.contacts = board;
        inputs.threads = threads;
        return inputs;
    }

    // The contacts pane has to be selected and the events pumped before shown() can find a visible
    // list.
    DskContactList *show(QList<DskPerson> people, int pending = 0)
    {
        view = std::make_unique<DskDesktopShellView>(shellInputs(std::move(people), pending));
        view->resize(1024, 620);
        view->show();
        view->state().list().selectPane(DskPane::contacts);
        contactListPump();
        return shown();
    }

    // Lists the column let go of linger until deleted: the one on show.
    DskContactList *shown() const
    {
        for (DskContactList *list : view->findChildren<DskContactList *>()) {
            if (list->isVisible())
                return list;
        }
        return nullptr;
    }

    std::unique_ptr<DskDesktopShellView> view;
    int requestOpens = 0;
    QStringList messaged;
    QStringList openedThreads;
};

TEST_F(ContactListShellTest, KeepsItsScrollPositionWhileThePeopleChange)
{
    DskContactList *list = show(contactListCrowd(), 2);
    ASSERT_TRUE(list);
    QScrollBar *bar = list->list()->verticalScrollBar();
    bar->setValue(300);
    // Proves that 300 lies within the scroll range. A clamped value would make the later
    // comparison meaningless.
    ASSERT_EQ(bar->value(), 300);

    QList<DskPerson> changed = contactListCrowd();
    // Three A people come first, so index 4 is b1, the second person under B.
    changed[4].name = QStringLiteral("B友改名");
    changed.append(contactListPerson(QStringLiteral("z9"), QStringLiteral("Zoe"), QStringLiteral("Z")));
    view->setInputs(shellInputs(changed, 3));
    contactListPump();
    // The same widget has to take the new people in place, which is also what keeps the scroll bar
    // pointer usable.
    EXPECT_EQ(shown(), list);
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(list->newFriends()->badge()->text(), QStringLiteral("3"));
    // The eight letters of the crowd plus Z for Zoe.
    EXPECT_EQ(list->sections().size(), 9);

    // Another pane and back starts at the top, whether or not that pane lists rows.
    for (const bool rows : {false, true}) {
        DskListEntry row;
        row.key = QStringLiteral("p:a0");
        row.title = QStringLiteral("A友0");
        view->setInputs(shellInputs(changed, 3, rows ? QList<DskListEntry>{row} : QList<DskListEntry>{}));
        // Scrolls away from the top first, so that the 0 after the round trip means something. The
        // list is looked up anew because switching panes may have replaced it.
        shown()->list()->verticalScrollBar()->setValue(300);
        view->state().list().selectPane(DskPane::messages);
        contactListPump();
        view->state().list().selectPane(DskPane::contacts);
        contactListPump();
        ASSERT_TRUE(shown());
        EXPECT_EQ(shown()->list()->verticalScrollBar()->value(), 0) << rows;
    }
}

TEST_F(ContactListShellTest, PersonOpensItsCardAndMessageOpensTheChat)
{
    DskContactList *list = show({contactListPerson(QStringLiteral("lin"), QStringLiteral("林晓"))}, 1);
    ASSERT_TRUE(list);
    // Runs the callback found in the list's own inputs, without a mouse click, to test what the
    // shell does with it.
    list->inputs().onOpen(list->inputs().people.first());
    contactListPump();
    ASSERT_TRUE(view->state().cards().stagePerson());
    EXPECT_EQ(view->state().cards().stagePerson()->accid, QStringLiteral("lin"));

    list->inputs().onMessage(list->inputs().people.first());
    contactListPump();
    EXPECT_EQ(messaged, QStringList{QStringLiteral("lin")});
    // Once the message action has returned its key, the shell switches to the messages pane and
    // opens that thread.
    EXPECT_EQ(view->state().list().pane(), DskPane::messages);
    EXPECT_EQ(openedThreads, QStringList{QStringLiteral("p:lin")});

    // The message action left the messages pane on show, so the contacts pane has to be brought
    // back for the click.
    view->state().list().selectPane(DskPane::contacts);
    contactListPump();
    QTest::mouseClick(view->findChild<QWidget *>(QStringLiteral("dsk-new-friends")), Qt::LeftButton, {},
                      QPoint(30, 20));
    EXPECT_EQ(requestOpens, 1);
}

} // namespace
} // namespace orvane
