/*
 * Tests the contacts directory: its paged and quiet reads, the names it passes on to a shared name
 * book, the badge for friend requests and the letter index beside the list. The fixture connects a
 * state or a whole page to a server whose replies can be queued, held or computed, to event
 * callbacks that a test fires itself, and to a clock moved by hand. Reads may overlap, end late or
 * outlive their page, so several tests hold a reply, change something and only then release it.
 * The index arithmetic, the line model and the IM event wiring are tested on their own, without a
 * server.
 */
#include "friends_fixture.h"

#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "contacts/person_name_book.h"
#include "friends/contact_events.h"
#include "friends/contact_index_bar.h"
#include "friends/contact_index_state.h"
#include "friends/contact_lines.h"
#include "friends/contact_tags_page.h"
#include "friends/contacts_page.h"
#include "friends/friend_page_kit.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_user_service.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "shot.h"
#include "ui/kit/friend_request_count_badge.h"

#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <deque>

namespace orvane::test {
namespace {

// The same text registers a reply and counts requests, so it has to be the method, one space and
// the path.
const QString kFriendsRoute = QStringLiteral("GET /api/v1/friends");
const QString kRequestsRoute = QStringLiteral("GET /api/v1/friends/requests");

QJsonObject contactJson(const QString &accid, const QString &nickname, bool starred = false)
{
    // The starred key is left out instead of being sent as false, so ordinary friends also cover a
    // reply without it.
    QJsonObject person = friendJson(accid, nickname);
    if (starred)
        person.insert(QStringLiteral("starred"), true);
    return person;
}

// A page of friends as the server sends it.
FakeReply friendsPage(const QJsonArray &items, bool more = false, const QString &next = {})
{
    // The flag and the token are set independently, so a test can build a reply that promises more
    // but does not say where to go on.
    QJsonObject reply{{QStringLiteral("items"), items}, {QStringLiteral("has_more"), more}};
    if (!next.isEmpty())
        reply.insert(QStringLiteral("next_token"), next);
    return FakeReply::ok(friendsJson(reply));
}

// The ids run from 1 to count, which lets a test mark the requests as seen by id. A count of 0
// gives an empty list.
FakeReply pendingRequests(int count)
{
    QJsonArray items;
    for (int id = 1; id <= count; ++id)
        items.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("from_accid"), QStringLiteral("p%1").arg(id)},
                                 {QStringLiteral("to_accid"), QStringLiteral("ov1")},
                                 {QStringLiteral("status"), QStringLiteral("pending")},
                                 {QStringLiteral("created_at"), QStringLiteral("2026-03-07T10:00:00Z")}});
    return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("items"), items}}));
}

// The directory of ov1 over the loopback server: its own friends badge, name book, manual
// time and IM events the test fires. The server serves `friendCount` friends in pages of 100
// by token unless a reply is queued in `nextReplies`.
class ContactsTest : public FriendsFixture
{
protected:
    ContactsTest()
    {
        FriendsBadgeDeps badgeDeps;
        badgeDeps.timers = &time;
        badgeDeps.bus = &bus;
        badgeDeps.createReadStore = [this] { return createFriendReadStore(storage); };
        badge = std::make_unique<FriendsBadge>(badgeDeps);
        server.on(kRequestsRoute, pendingRequests(0));
        // A queued reply answers one request; once the queue is empty, the page is computed from
        // the request's token. friendCount is read at each request, so a test can change it
        // between reads.
        server.on(kFriendsRoute, [this](const RecordedRequest &request) {
            if (!nextReplies.empty()) {
                FakeReply reply = nextReplies.front();
                nextReplies.pop_front();
                return reply;
            }
            return pageOf(request);
        });
    }

    ~ContactsTest() override
    {
        // Reads still held end now, while the book, badge and time they reach are alive.
        server.answerHeld(FakeReply::json(503, "{}"));
        friendsPump();
        // The stack belongs to the base class, whose members outlive the ones declared here. Its
        // pages point at the badge, the book and the clock, so they have to go before those do.
        // The null keeps the pointer from being taken for a live stack afterwards.
        delete stack;
        stack = nullptr;
        friendsPump();
    }

    // A token is "p" and a page number, and no token means page 0. With 350 friends, "p3" covers i
    // = 300 to 349: 50 friends, and since 400 is not below 350 there is no further page and no
    // token. Accounts start at ov100.
    FakeReply pageOf(const RecordedRequest &request) const
    {
        const QString token = request.query.queryItemValue(QStringLiteral("page_token"));
        const int page = token.isEmpty() ? 0 : token.mid(1).toInt();
        QJsonArray items;
        for (int i = page * 100; i < qMin(friendCount, (page + 1) * 100); ++i)
            items.append(contactJson(QStringLiteral("ov%1").arg(100 + i), QStringLiteral("好友%1").arg(i)));
        const bool more = (page + 1) * 100 < friendCount;
        return friendsPage(items, more, more ? QStringLiteral("p%1").arg(page + 1) : QString());
    }

    ContactsDeps deps()
    {
        ContactsDeps deps;
        deps.badge = badge.get();
        deps.names = &book;
        deps.collation = [] { return QStringLiteral("zh"); };
        // The empty list leaves the subscriber no connection to cut, so its callback stays in
        // `events` after its page has gone. Firing it then shows whether a late event is ignored.
        deps.subscribeEvents = [this](std::function<void()> onEvent, std::function<void(const QString &)>) {
            events.push_back(std::move(onEvent));
            return QList<QMetaObject::Connection>{};
        };
        return deps;
    }

    ContactsPageArgs args()
    {
        ContactsPageArgs args;
        args.screens = screens();
        // Notes the account and opens a bare page in place of the profile, which is enough to test
        // what happens on the way back.
        args.screens.openPerson = [this](const FriendOpening &opening) {
            opened.append(opening.person.accid);
            stack->open(new QWidget, {QStringLiteral("friendProfile")});
        };
        args.openRequests = [this](QWidget *) { stack->open(new QWidget, {QStringLiteral("friends")}); };
        args.deps = deps();
        args.timers = &time;
        return args;
    }

    // For pages whose first read can end. A test that holds the first reply pushes the page
    // itself, because this wait would not succeed.
    ContactsPage *open(ContactsPageArgs given)
    {
        auto *page = push(new ContactsPage(std::move(given)));
        EXPECT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
        friendsPump();
        return page;
    }

    void fireEvent()
    {
        for (const auto &event : events)
            event();
        friendsPump();
    }

    void bindBook(const QString &accid) { runTask(book.bindAccount(accid)); }

    int friendReads() const { return requests(kFriendsRoute); }

    // Lets every read in flight end.
    void settle()
    {
        // A fixed number of turns and no condition, because callers use it to show that nothing
        // more happens, and there is no signal to wait for in that case.
        for (int turn = 0; turn < 20; ++turn)
            friendsPump();
    }

    ManualTime time;
    FriendPushBus bus;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    PersonNameBook book{[this] { return createNameBookStore(storage); }};
    // Declared after the clock, the bus and the storage it uses, so it is destroyed before them.
    std::unique_ptr<FriendsBadge> badge;
    std::deque<FakeReply> nextReplies;
    std::vector<std::function<void()>> events;
    QStringList opened;
    int friendCount = 3;
};

TEST_F(ContactsTest, FriendsAreReadInPagesOfAHundredUpToTwentyPages)
{
    // 2500 friends would take 25 pages, but the read stops after 20 and keeps 20 × 100 = 2000. 350
    // friends take four requests, the last one bringing 50, and 40 friends fit in one.
    const struct
    {
        const char *what;
        int count;
        int reads;
    } cases[] = {{"25 pages on the server", 2500, 20}, {"three and a half pages", 350, 4}, {"one page", 40, 1}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        friendCount = row.count;
        ContactsState state(client, screens().session, deps());
        // The server counts requests over the whole test, so each row compares with the count at
        // its own start.
        const int before = friendReads();
        runTask(state.reload());
        EXPECT_EQ(friendReads() - before, row.reads);
        EXPECT_EQ(state.friends().size(), qMin(row.count, 2000));
        // In the longer cases the last request asks for a later page, so these checks show that
        // the limit and the collation go with the token as well, not only with the first request.
        EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("collation")), QStringLiteral("zh"));
    }
}

TEST_F(ContactsTest, APageThatSaysMoreButGivesNoTokenEndsTheRead)
{
    // Asking again without a token would fetch the first page once more. The read ends instead and
    // keeps the friend it has.
    nextReplies = {friendsPage({contactJson(QStringLiteral("ov100"), QStringLiteral("甲"))}, true)};
    ContactsState state(client, screens().session, deps());
    runTask(state.reload());
    EXPECT_EQ(friendReads(), 1);
    EXPECT_EQ(state.friends().size(), 1);
}

TEST_F(ContactsTest, AnImEventDuringAReadShowsOnlyTheNewerRead)
{
    bindBook(QStringLiteral("ov1"));
    // The first read is held and the second answered at once, so the two end in the opposite order
    // to their start.
    nextReplies = {FakeReply::never(), friendsPage({contactJson(QStringLiteral("ov200"), QStringLiteral("新名")),
                                                    contactJson(QStringLiteral("ov201"), QStringLiteral("加的"))})};
    ContactsState state(client, screens().session, deps());
    // start() subscribes to the events as well as reading, hence one request and one callback
    // after a single pump.
    state.start(true);
    friendsPump();
    ASSERT_EQ(friendReads(), 1);
    ASSERT_EQ(events.size(), 1u);

    events.front()(); // a friend was added while the first read waits
    ASSERT_TRUE(spinUntil([&] { return state.friends().size() == 2; }));
    EXPECT_EQ(friendReads(), 2);
    EXPECT_FALSE(state.loading()) << "a quiet read never shows the loading state";

    // The first read ends last, with the list as it was before.
    server.answerHeld(friendsPage({contactJson(QStringLiteral("ov200"), QStringLiteral("旧名"))}));
    settle();
    ASSERT_EQ(state.friends().size(), 2);
    EXPECT_EQ(state.friends().at(0).nickname, QStringLiteral("新名"));
    EXPECT_EQ(book.nicknameOf(QStringLiteral("ov200")), QStringLiteral("新名")) << "the older list named nobody";
    EXPECT_EQ(book.nicknameOf(QStringLiteral("ov201")), QStringLiteral("加的"));
}

TEST_F(ContactsTest, TheNameBookTakesTheListOnlyWhileItsSessionIsCurrent)
{
    using Step = std::function<void()>;
    const Step nothing = [] {};
    const Step bindOwn = [this] { bindBook(QStringLiteral("ov1")); };
    const Step bindOther = [this] { bindBook(QStringLiteral("ov2")); };
    const Step signOut = [this] { book.clear(); };
    // Signs out before the other account is bound, so the book passes through the unbound state
    // while the read waits.
    const Step switchAccount = [this] {
        book.clear();
        bindBook(QStringLiteral("ov2"));
    };
    // `before` runs ahead of the read and `during` while its reply is held. The second and fourth
    // rows both end with an unbound book but expect opposite results, so looking at the binding
    // when the reply arrives is not enough: a sign-out in between has to be noticed too.
    const struct
    {
        const char *what;
        Step before;
        Step during;
        bool named;
    } cases[] = {
        {"the book is the session's", bindOwn, nothing, true},
        {"the book is bound to nobody", nothing, nothing, true},
        {"the book is bound to the session during the read", nothing, bindOwn, true},
        {"signed out during the read", bindOwn, signOut, false},
        {"another account signed in during the read", bindOwn, switchAccount, false},
        {"the book already belongs to another account", bindOther, nothing, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // Every row reads the same friend, so a name left over from an earlier row would hide a
        // missing one.
        book.clear();
        row.before();
        nextReplies = {FakeReply::never()};
        ContactsState state(client, screens().session, deps());
        // Starts the reload without waiting for it. The pump lets it get as far as the held reply,
        // so that the next step really falls inside the read.
        Started<void> read(state.reload());
        friendsPump();
        row.during();
        server.answerHeld(friendsPage({contactJson(QStringLiteral("ov300"), QStringLiteral("小王"))}));
        ASSERT_TRUE(read.waitDone());
        EXPECT_EQ(book.nicknameOf(QStringLiteral("ov300")).has_value(), row.named);
        EXPECT_EQ(state.friends().size(), 1) << "the directory shows its read either way";
    }
}

TEST_F(ContactsTest, APageClosedDuringItsReadDropsTheResultButNamesTheFriends)
{
    bindBook(QStringLiteral("ov1"));
    nextReplies = {FakeReply::never()};
    // Not through open(), which would wait for a load that is being held.
    QPointer<ContactsPage> page = push(new ContactsPage(args()));
    ASSERT_EQ(friendReads(), 1);
    ASSERT_TRUE(page->state()->loading());
    stack->pop();
    friendsPump();
    // A null pointer shows that the page was destroyed and not merely hidden, so what follows runs
    // without it.
    ASSERT_FALSE(page);

    // The names still reach the book, because it is shared beyond this page and its session has
    // not changed.
    server.answerHeld(friendsPage({contactJson(QStringLiteral("ov400"), QStringLiteral("老李"))}));
    settle();
    EXPECT_EQ(book.nicknameOf(QStringLiteral("ov400")), QStringLiteral("老李"));
    fireEvent(); // an IM event after the page went reads nothing
    EXPECT_EQ(friendReads(), 1);
}

TEST_F(ContactsTest, AFailedFirstReadOffersRetryAndAFailedQuietReadKeepsTheList)
{
    // The first read fails and the retry is held. Later reads fall back to the computed pages
    // until another reply is queued.
    nextReplies = {failure(), FakeReply::never()};
    ContactsPage *page = open(args());
    EXPECT_EQ(page->state()->body(), ContactsState::Body::failed);
    ASSERT_TRUE(find(QStringLiteral("contactsLoadError")));
    EXPECT_TRUE(find(QStringLiteral("contactsLoadError"))->isVisible());

    friendsClick(find(QStringLiteral("contactsRetry")));
    EXPECT_TRUE(page->state()->loading()) << "retry shows the loading state again";
    EXPECT_TRUE(find(QStringLiteral("friends-loading"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("contactsEntry-requests"))->isVisible()) << "the entries hide while loading";
    server.answerHeld(pageOf({}));
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    friendsPump();
    // Row 0 is the section's heading and row 1 is ov100, which puts ov101 at row 2.
    EXPECT_EQ(page->model()->rowOf(QStringLiteral("contactRow-ov101")), 2);

    nextReplies = {failure()};
    fireEvent();
    settle();
    // The failed first read, the retry and the quiet read make three. The last one failed too, but
    // it leaves the list and the body as they were and raises no error.
    EXPECT_EQ(friendReads(), 3);
    EXPECT_EQ(page->state()->body(), ContactsState::Body::list);
    EXPECT_FALSE(page->state()->error());
    EXPECT_EQ(page->state()->friends().size(), 3);
}

TEST_F(ContactsTest, NoFriendsSaysSo)
{
    friendCount = 0;
    ContactsPage *page = open(args());
    EXPECT_EQ(page->state()->body(), ContactsState::Body::empty);
    EXPECT_TRUE(find(QStringLiteral("contactsEmpty"))->isVisible());
}

TEST_F(ContactsTest, StarredFriendsComeFirstUnderTheBrandHeadingAndTheIndexStartsWithAStar)
{
    // Bob is starred and gets his only row under the star, so there is no section B. 张三 is filed
    // under Z.
    nextReplies = {friendsPage({contactJson(QStringLiteral("ov500"), QStringLiteral("Bob"), true),
                                contactJson(QStringLiteral("ov501"), QStringLiteral("Amy")),
                                contactJson(QStringLiteral("ov502"), QStringLiteral("张三"))})};
    ContactsPage *page = open(args());
    ContactLineModel *model = page->model();
    QStringList keys;
    for (int row = 0; row < model->rowCount(); ++row)
        keys.append(model->index(row).data(ContactLineModel::KeyRole).toString());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("contactsSection-★"), QStringLiteral("contactRow-ov500"),
                                 QStringLiteral("contactsSection-A"), QStringLiteral("contactRow-ov501"),
                                 QStringLiteral("contactsSection-Z"), QStringLiteral("contactRow-ov502")}));
    EXPECT_EQ(model->index(0).data().toString(), contactStarHeading());
    // A to Z and "#" make 27 entries, and the star in front makes 28.
    EXPECT_EQ(page->indexBar()->letters().size(), 28);
    EXPECT_EQ(page->indexBar()->letters().first(), QStringLiteral("★"));
    EXPECT_TRUE(find(QStringLiteral("contactsIndex-★")));

    // The quiet read brings back nobody starred, and the star leaves the bar while the page stays
    // open.
    nextReplies = {friendsPage({contactJson(QStringLiteral("ov501"), QStringLiteral("Amy"))})};
    fireEvent();
    settle();
    EXPECT_EQ(page->indexBar()->letters().first(), QStringLiteral("A"));
    EXPECT_FALSE(find(QStringLiteral("contactsIndex-★")));
}

TEST_F(ContactsTest, BecomingTheShownFaceAgainReadsQuietlyAndRefreshesTheBadge)
{
    ContactsPageArgs given = args();
    // The page begins hidden, yet it still makes its first read and refreshes the badge; the
    // counts below start after both.
    given.active = false;
    ContactsPage *page = open(std::move(given));
    settle();
    const int reads = friendReads();
    const int badgeReads = requests(kRequestsRoute);
    EXPECT_EQ(badgeReads, 1) << "the badge refreshes when the page starts";

    // Only a change from hidden to shown reads. Repeating a value or hiding the page reads
    // nothing, so the five steps make two reads in all.
    const struct
    {
        bool active;
        int newReads;
    } steps[] = {{false, 0}, {true, 1}, {true, 0}, {false, 0}, {true, 1}};
    int expected = 0;
    for (const auto &step : steps) {
        page->setActive(step.active);
        settle();
        expected += step.newReads;
        EXPECT_EQ(friendReads() - reads, expected) << step.active;
        // The badge is refreshed once for each quiet read of the friends, so one expected number
        // serves both routes.
        EXPECT_EQ(requests(kRequestsRoute) - badgeReads, expected) << step.active;
        EXPECT_FALSE(page->state()->loading());
    }
}

TEST_F(ContactsTest, TheUnseenRequestCountShowsOnNewFriendsWithoutARead)
{
    ContactsPage *page = open(args());
    settle();
    auto *pill = dynamic_cast<FriendRequestCountBadge *>(find(QStringLiteral("contactsRequestBadge")));
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->isVisible());
    const int reads = friendReads();

    // Replaces the empty reply set in the constructor, so the next refresh of the badge finds
    // three requests.
    server.on(kRequestsRoute, pendingRequests(3));
    runTask(badge->refresh());
    friendsPump();
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), QStringLiteral("3"));
    // The count reaches the page through the badge alone, without reading the friends again.
    EXPECT_EQ(friendReads(), reads);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_contacts.png")));

    // These are the ids that pendingRequests(3) hands out. With all of them seen the count is zero
    // and the pill hides.
    badge->markReadIds({1, 2, 3});
    friendsPump();
    EXPECT_FALSE(pill->isVisible());
    Q_UNUSED(page);
}

TEST_F(ContactsTest, ComingBackFromAFriendOrTheNewFriendsReadsQuietlyButNotFromTheTags)
{
    ContactsPage *page = open(args());
    settle();
    int reads = friendReads();

    const QModelIndex row = page->model()->index(page->model()->rowOf(QStringLiteral("contactRow-ov101")));
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page->list()->visualRect(row).center());
    friendsPump();
    EXPECT_EQ(opened, QStringList{QStringLiteral("ov101")});
    EXPECT_EQ(friendReads(), reads) << "nothing is read while the friend is open";
    stack->pop();
    settle();
    // Raising the number inside the check means that each such return must add exactly one read.
    // After the tags page it is compared unraised, because that return must add none.
    EXPECT_EQ(friendReads(), ++reads);

    friendsClick(find(QStringLiteral("contactsEntry-requests")));
    EXPECT_EQ(stack->top()->name(), QStringLiteral("friends"));
    stack->pop();
    settle();
    EXPECT_EQ(friendReads(), ++reads);

    friendsClick(find(QStringLiteral("contactsEntry-tags")));
    auto *tags = dynamic_cast<ContactTagsPage *>(top());
    ASSERT_TRUE(tags);
    EXPECT_EQ(server.last().path, QStringLiteral("/api/v1/friends/tags"));
    stack->pop();
    settle();
    EXPECT_EQ(friendReads(), reads);
    EXPECT_EQ(top(), page);
}

TEST(ContactIndexAt, TheLetterUnderTheFingerIsClampedToTheBar)
{
    // A bar of 270 with 27 letters has cells of 10: 9.99 is still in cell 0, 10 begins cell 1 and
    // 135 falls in cell 13. Positions beyond either end give the first or last cell, 0 or 26.
    // Without height or letters there is no cell to name, and the result is -1.
    const struct
    {
        double y;
        double height;
        int count;
        int at;
    } cases[] = {
        {0, 270, 27, 0},    {9.99, 270, 27, 0}, {10, 270, 27, 1},  {269.9, 270, 27, 26},
        {-40, 270, 27, 0},  {900, 270, 27, 26}, {135, 270, 27, 13}, {5, 0, 27, -1},
        {5, 270, 0, -1},
    };
    for (const auto &row : cases)
        EXPECT_EQ(contactIndexAt(row.y, row.height, row.count), row.at) << row.y << " of " << row.height;
}

TEST(ContactLineModel, AReloadSignalsOnlyTheRunThatChanged)
{
    // Builds a single section A in which each account id doubles as the nickname, so two lists
    // differ only in their rows.
    const auto sections = [](const QStringList &accids) {
        FriendSection section{QStringLiteral("A"), {}, std::nullopt};
        for (const QString &accid : accids)
            section.items.append(FriendInfo{accid, accid});
        return QList<FriendSection>{section};
    };
    ContactLineModel model;
    model.setLines(contactLines(sections({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a4")}), nullptr));
    QList<std::pair<int, int>> inserted, removed;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        inserted.append({first, last});
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
        removed.append({first, last});
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    model.setLines(contactLines(sections({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                          QStringLiteral("a4")}),
                                nullptr));
    // The heading is row 0, with a1 and a2 at rows 1 and 2, so a3 goes in at row 3. The rows the
    // two lists share at the start and the end raise no signal.
    EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{3, 3}}));
    EXPECT_TRUE(removed.isEmpty());
    model.setLines(contactLines(sections({QStringLiteral("a1"), QStringLiteral("a4")}), nullptr));
    // Dropping a2 and a3 together gives one signal for rows 2 to 3, not one for each row.
    EXPECT_EQ(removed, (QList<std::pair<int, int>>{{2, 3}}));
    // A reset would make an attached view drop its selection and current row, which is why a
    // reload must do without one.
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.rowOf(QStringLiteral("contactRow-a4")), 2);
}

TEST(ContactEvents, EveryFriendAndBlockEventCallsOnceAndEndsWithItsLinks)
{
    NimFriendService friends;
    NimUserService users;
    auto alive = std::make_shared<const int>(0);
    int calls = 0;
    // The first call returns a function that subscribes; that is called at once with the event
    // callback and a second callback that is ignored here. The links it returns are the caller's
    // to disconnect.
    const QList<QMetaObject::Connection> links =
        nimContactEvents(friends, users, alive)([&calls] { ++calls; }, [](const QString &) {});
    // Five signals of the friend service and three of the user service, each adding one call, make
    // 8.
    Q_EMIT friends.friendAdded(NimFriend{});
    Q_EMIT friends.friendDeleted(QStringLiteral("x"), NimFriendDeletionType::ByFriend);
    Q_EMIT friends.friendInfoChanged(NimFriend{});
    Q_EMIT friends.friendApplicationReceived(NimFriendAddApplication{});
    Q_EMIT friends.friendApplicationRejected(NimFriendAddApplication{});
    Q_EMIT users.userProfilesChanged({});
    Q_EMIT users.blockListAdded(NimUser{});
    Q_EMIT users.blockListRemoved(QStringLiteral("x"));
    EXPECT_EQ(calls, 8);
    for (const QMetaObject::Connection &link : links)
        QObject::disconnect(link);
    Q_EMIT friends.friendAdded(NimFriend{});
    EXPECT_EQ(calls, 8);

    // Once the pointer is empty, subscribing throws StateError.
    alive.reset();
    EXPECT_THROW(nimContactEvents(friends, users, alive)([] {}, [](const QString &) {}), StateError);
}

// The index bar of a directory of 26 letters of friends, ten in each.
class ContactIndexTest : public ContactsTest
{
protected:
    // Fills sections A to Y, 25 of them with ten friends each. Z stays empty, which the tapping
    // test below depends on. All 250 friends come in one reply that announces no further page, so
    // the read ends after a single request.
    ContactsPage *openLetters()
    {
        QJsonArray items;
        for (char letter = 'A'; letter <= 'Y'; ++letter) {
            for (int i = 0; i < 10; ++i)
                items.append(contactJson(QStringLiteral("ov%1%2").arg(letter).arg(i),
                                         QStringLiteral("%1friend%2").arg(QChar(letter)).arg(i)));
        }
        nextReplies = {friendsPage(items)};
        ContactsPage *page = open(args());
        friendsPump();
        return page;
    }

    // Sends the event straight to the widget, so y may lie outside it, as in a drag that leaves
    // the bar with the button down. `held` gives the buttons that are down after the event, hence
    // none for a release.
    static void send(QWidget *to, QEvent::Type type, double y, Qt::MouseButtons held)
    {
        const QPointF at(to->width() / 2.0, y);
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
        friendsPump();
    }

    // Where the page scrolls to. The jump runs on the real clock and goes when it ends, which
    // a slow run (the sanitizers) can reach while the events are pumped: then the list is there.
    static int jumpTarget(ContactsPage *page)
    {
        return page->jump() ? page->jump()->endValue().toInt() : page->list()->verticalScrollBar()->value();
    }

    // Moves the animation to its end instead of waiting for it. If it has ended by itself, there
    // is nothing left to do.
    static void endJump(ContactsPage *page)
    {
        if (QVariantAnimation *jump = page->jump())
            jump->setCurrentTime(ContactsPage::kJumpMillis);
    }
};

TEST_F(ContactIndexTest, DraggingShowsTheBubbleAndScrollsAndTheBarFadesTwoSecondsLater)
{
    ContactsPage *page = openLetters();
    ContactIndexBar *bar = page->indexBar();
    ASSERT_EQ(bar->letters().size(), 27);
    EXPECT_EQ(bar->height(), page->list()->height());
    EXPECT_FALSE(page->index()->visible());

    // With 27 equal cells, 2.5 cells down is the middle of the third, C, and 4.5 the middle of the
    // fifth, E.
    const double cell = bar->height() / 27.0;
    send(bar, QEvent::MouseButtonPress, cell * 2.5, Qt::LeftButton); // "C"
    EXPECT_TRUE(page->index()->visible());
    EXPECT_TRUE(page->bubble()->isVisible());
    EXPECT_EQ(page->bubble()->letter(), QStringLiteral("C"));
    // Two sections, A and B, lie above C, each as high as one heading and ten rows.
    EXPECT_EQ(jumpTarget(page), 2 * (kContactHeaderHeight + 10 * page->rowHeight()));

    send(bar, QEvent::MouseMove, cell * 4.5, Qt::LeftButton); // "E"
    EXPECT_EQ(page->bubble()->letter(), QStringLiteral("E"));
    EXPECT_EQ(jumpTarget(page), 4 * (kContactHeaderHeight + 10 * page->rowHeight()));
    endJump(page);
    // The fade does not follow the manual clock, so it is moved to its end before the opacity is
    // read and the picture taken.
    bar->fade()->setCurrentTime(ContactIndexBar::kFadeMillis);
    friendsPump();
    EXPECT_EQ(bar->opacity(), 1.0);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_contacts_index.png")));
    EXPECT_EQ(page->list()->verticalScrollBar()->value(), 4 * (kContactHeaderHeight + 10 * page->rowHeight()));
    // One pixel below the viewport's top edge, so this is the row that the jump brought to the
    // top.
    EXPECT_EQ(page->model()->index(page->list()->indexAt(QPoint(10, 1)).row()).data(ContactLineModel::KeyRole),
              QStringLiteral("contactsSection-E"))
        << "the section's header sits at the top";

    send(bar, QEvent::MouseMove, bar->height() + 300, Qt::LeftButton); // past the bottom
    EXPECT_EQ(page->bubble()->letter(), QStringLiteral("#"));
    // Letting go hides the bubble at once, while the bar stays for its delay.
    send(bar, QEvent::MouseButtonRelease, bar->height() + 300, Qt::NoButton);
    EXPECT_FALSE(page->bubble()->isVisible());
    EXPECT_TRUE(page->index()->visible());

    // Still visible at 1999 ms and hidden one millisecond later, which fixes the delay at exactly
    // 2000 ms.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(page->index()->visible());
    time.advance(std::chrono::milliseconds(1));
    friendsPump();
    EXPECT_FALSE(page->index()->visible());
    // Looks at where the fade is heading and not at the opacity, which may still be on its way
    // there.
    EXPECT_EQ(bar->fade()->endValue().toDouble(), 0.0);

    // Scrolling the list shows the bar again for another 2 s.
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->value() - 50);
    EXPECT_TRUE(page->index()->visible());
    time.advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(page->index()->visible());
}

TEST_F(ContactIndexTest, TappingALetterWithoutASectionRevealsTheBarAndScrollsNothing)
{
    ContactsPage *page = openLetters();
    ContactIndexBar *bar = page->indexBar();
    QWidget *cell = find(QStringLiteral("contactsIndex-Z"));
    ASSERT_TRUE(cell);
    // The height comes from the letter's own widget, but the events go to the bar, which turns a
    // position into a letter.
    const double y = cell->geometry().center().y();
    send(bar, QEvent::MouseButtonPress, y, Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, y, Qt::NoButton);
    EXPECT_TRUE(page->index()->visible());
    EXPECT_FALSE(page->bubble()->isVisible());
    // No animation was started and the list still stands at the top, so the tap did nothing but
    // reveal the bar.
    EXPECT_FALSE(page->jump());
    EXPECT_EQ(page->list()->verticalScrollBar()->value(), 0);

    // A tap on a letter with a section scrolls there without the bubble.
    const double at = find(QStringLiteral("contactsIndex-B"))->geometry().center().y();
    send(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_FALSE(page->bubble()->isVisible());
    // Only section A lies above B, so the target is the height of one heading and ten rows.
    EXPECT_EQ(jumpTarget(page), kContactHeaderHeight + 10 * page->rowHeight());
}

} // namespace
} // namespace orvane::test
