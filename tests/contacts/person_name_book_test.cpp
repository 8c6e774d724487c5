#include "contacts/person_name_book.h"

#include "core/records/conversation_summary.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>

#include <coroutine>
#include <deque>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A name-book store whose loads wait until the test answers them.
class HeldNameBookStore final : public NameBookStore
{
public:
    QCoro::Task<std::optional<NameBookSnapshot>> load(QString accid) override
    {
        loads.append(accid);
        co_await Wait(this);
        co_return stored.value(accid);
    }
    QCoro::Task<void> save(QString accid, NameBookSnapshot snapshot) override
    {
        saves.append({accid, snapshot});
        co_return;
    }
    void answer()
    {
        while (!waiters_.empty()) {
            auto next = waiters_.front();
            waiters_.pop_front();
            next.resume();
        }
    }

    QMap<QString, NameBookSnapshot> stored;
    QStringList loads;
    QList<std::pair<QString, NameBookSnapshot>> saves;

private:
    struct Wait
    {
        explicit Wait(HeldNameBookStore *owner) : owner(owner) {}
        HeldNameBookStore *owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    std::deque<std::coroutine_handle<>> waiters_;
};

void runNameBookSaves() { QCoreApplication::processEvents(); }

class PersonNameBookTest : public ::testing::Test
{
protected:
    std::shared_ptr<HeldNameBookStore> store = std::make_shared<HeldNameBookStore>();
    PersonNameBook book{[this] { return store; }};

    void bind(const QString &accid)
    {
        test::Started<void> binding(book.bindAccount(accid));
        store->answer();
        ASSERT_TRUE(binding.waitDone());
    }
};

TEST_F(PersonNameBookTest, OnlyUsableLabelsAreKept)
{
    book.rememberRemark(QStringLiteral("alice"), QStringLiteral("  Ally  "));
    EXPECT_EQ(book.remarkOf(QStringLiteral(" ALICE")), QStringLiteral("Ally"));

    const struct
    {
        QString accid;
        QString label;
    } unusable[] = {
        {QStringLiteral("alice"), QStringLiteral("用户")},
        {QStringLiteral("alice"), QStringLiteral("   ")},
        {QStringLiteral("alice"), QStringLiteral(" alice ")},
        {QStringLiteral("Ov00123456 "), QStringLiteral("ov00123456")},
    };
    for (const auto &c : unusable) {
        book.rememberRemark(c.accid, QStringLiteral("kept"));
        book.rememberRemark(c.accid, c.label);
        EXPECT_EQ(book.remarkOf(c.accid), std::nullopt) << c.label.toStdString();
        book.offerNickname(c.accid, QStringLiteral("Nick"));
        book.offerNickname(c.accid, c.label); // an offer never removes
        EXPECT_EQ(book.nicknameOf(c.accid), QStringLiteral("Nick"));
    }
    book.rememberRemark(QStringLiteral("  "), QStringLiteral("nobody"));
    EXPECT_EQ(book.remarkOf(QStringLiteral("  ")), std::nullopt);
}

TEST_F(PersonNameBookTest, NothingIsSavedBeforeTheFirstBind)
{
    book.rememberFriends({{QStringLiteral("u1"), QStringLiteral("R1"), {}, QStringLiteral("N1"), {}}}, true);
    runNameBookSaves();
    EXPECT_TRUE(store->saves.isEmpty());
    EXPECT_EQ(book.remarkOf(QStringLiteral("u1")), QStringLiteral("R1"));
}

TEST_F(PersonNameBookTest, ABurstOfWritesGivesOneSaveOfTheWholeBook)
{
    bind(QStringLiteral(" u0 "));
    QList<NameBookFriend> friends;
    for (int i = 0; i < 300; ++i)
        friends.append({QStringLiteral("f%1").arg(i), {}, QStringLiteral("Friend %1").arg(i), {}, {}});
    book.rememberFriends(friends, false);
    book.offerNickname(QStringLiteral("stranger"), QStringLiteral("Stranger"));
    EXPECT_TRUE(store->saves.isEmpty()); // saved after the current work
    runNameBookSaves();
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves.first().first, QStringLiteral("u0"));
    EXPECT_EQ(store->saves.first().second.nicknames.size(), 301);
}

TEST_F(PersonNameBookTest, TheCompleteFriendListReplacesTheBook)
{
    bind(QStringLiteral("u0"));
    book.offerNickname(QStringLiteral("stranger"), QStringLiteral("Stranger"));
    book.rememberFriends({{QStringLiteral("f1"), QStringLiteral(" "), QStringLiteral("  "), {}, QStringLiteral("Alias")}},
                         true);
    EXPECT_TRUE(book.rosterComplete());
    EXPECT_EQ(book.nicknameOf(QStringLiteral("stranger")), std::nullopt);
    EXPECT_EQ(book.nicknameOf(QStringLiteral("f1")), QStringLiteral("Alias")); // first non-blank name
    runNameBookSaves();

    book.rememberFriends({}, true);
    runNameBookSaves();
    ASSERT_EQ(store->saves.size(), 2);
    EXPECT_EQ(store->saves.last().second, NameBookSnapshot{});
}

TEST_F(PersonNameBookTest, StoredNamesOnlyFillGaps)
{
    store->stored.insert(QStringLiteral("u1"),
                         {{{QStringLiteral("A"), QStringLiteral("stored remark")}},
                          {{QStringLiteral("a"), QStringLiteral("stored nick")},
                           {QStringLiteral("b"), QStringLiteral("B nick")},
                           {QStringLiteral("c"), QStringLiteral("用户")}}});
    test::Started<void> binding(book.bindAccount(QStringLiteral("u1")));
    book.offerNickname(QStringLiteral("a"), QStringLiteral("fresh nick")); // learned while loading
    store->answer();
    ASSERT_TRUE(binding.waitDone());
    EXPECT_EQ(book.remarkOf(QStringLiteral("a")), QStringLiteral("stored remark"));
    EXPECT_EQ(book.nicknameOf(QStringLiteral("a")), QStringLiteral("fresh nick"));
    EXPECT_EQ(book.nicknameOf(QStringLiteral("b")), QStringLiteral("B nick"));
    EXPECT_EQ(book.nicknameOf(QStringLiteral("c")), std::nullopt);
}

TEST_F(PersonNameBookTest, ALateLoadIsDroppedWhenSomethingNewerHappened)
{
    store->stored.insert(QStringLiteral("u1"), {{{QStringLiteral("x"), QStringLiteral("X1")}}, {}});
    store->stored.insert(QStringLiteral("u2"), {{{QStringLiteral("y"), QStringLiteral("Y2")}}, {}});

    // Bound to one account and at once to another: only the second account's names.
    test::Started<void> first(book.bindAccount(QStringLiteral("u1")));
    test::Started<void> second(book.bindAccount(QStringLiteral("u2")));
    store->answer();
    ASSERT_TRUE(first.waitDone() && second.waitDone());
    EXPECT_EQ(book.remarkOf(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(book.remarkOf(QStringLiteral("y")), QStringLiteral("Y2"));

    // The complete friend list arrived while the same account's load was out.
    book.clear();
    test::Started<void> again(book.bindAccount(QStringLiteral("u2")));
    book.rememberFriends({{QStringLiteral("z"), QStringLiteral("Zed"), {}, {}, {}}}, true);
    store->answer();
    ASSERT_TRUE(again.waitDone());
    EXPECT_EQ(book.remarkOf(QStringLiteral("y")), std::nullopt);
    EXPECT_EQ(book.remarkOf(QStringLiteral("z")), QStringLiteral("Zed"));

    // Cleared while loading: nothing installed, nothing bound.
    test::Started<void> cleared(book.bindAccount(QStringLiteral("u1")));
    book.clear();
    store->answer();
    ASSERT_TRUE(cleared.waitDone());
    EXPECT_EQ(book.remarkOf(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(book.boundAccount(), std::nullopt);
}

TEST_F(PersonNameBookTest, BindingTheSameAccountKeepsAndABlankIdUnbinds)
{
    bind(QStringLiteral("u1"));
    book.rememberRemark(QStringLiteral("p"), QStringLiteral("Pat"));
    bind(QStringLiteral(" u1 "));
    EXPECT_EQ(book.remarkOf(QStringLiteral("p")), QStringLiteral("Pat"));
    EXPECT_EQ(store->loads, QStringList{QStringLiteral("u1")}) << "the stored book is read once per account";
    test::runTask(book.bindAccount(QStringLiteral("  ")));
    EXPECT_EQ(book.boundAccount(), std::nullopt);
    EXPECT_EQ(book.remarkOf(QStringLiteral("p")), QStringLiteral("Pat"));
    runNameBookSaves();
    const qsizetype savesBefore = store->saves.size();
    book.rememberRemark(QStringLiteral("q"), QStringLiteral("Quinn"));
    runNameBookSaves();
    EXPECT_EQ(store->saves.size(), savesBefore); // unbound: memory only
    bind(QStringLiteral("u2"));
    EXPECT_EQ(book.remarkOf(QStringLiteral("p")), std::nullopt); // another account empties
}

TEST(NameBookCodec, DecodesLeniently)
{
    const auto decoded = decodeNameBook(QStringLiteral(
        R"({"remarks":{"a":"  Ann  ","b":5,"   ":"blank key","c":"   "},"nicknames":["not","an","object"]})"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->remarks, (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("Ann")}}));
    EXPECT_TRUE(decoded->nicknames.isEmpty());
    for (const char *bad : {"", "not json", "[1,2]", "\"text\""})
        EXPECT_EQ(decodeNameBook(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(decodeNameBook(std::nullopt), std::nullopt);

    const NameBookSnapshot snapshot{{{QStringLiteral("a"), QStringLiteral("安")}}, {{QStringLiteral("b"), QStringLiteral("Bo")}}};
    EXPECT_EQ(encodeNameBook(snapshot), QStringLiteral(R"({"remarks":{"a":"安"},"nicknames":{"b":"Bo"}})"));
    EXPECT_EQ(decodeNameBook(encodeNameBook(snapshot)), snapshot);
}

TEST(SecureNameBookStore, SavesUnderTheAccountsKeyAndSwallowsFailures)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createNameBookStore(storage);
    const NameBookSnapshot snapshot{{{QStringLiteral("a"), QStringLiteral("Ann")}}, {}};
    test::runTask(store->save(QStringLiteral(" Ov01 "), snapshot));
    EXPECT_TRUE(storage->values().contains(nameBookStorageKey(QStringLiteral("Ov01"))));
    EXPECT_TRUE(nameBookStorageKey(QStringLiteral(" Ov01 ")).endsWith(QStringLiteral(".names.Ov01")));
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("Ov01"))), snapshot);

    storage->setFailReads(true);
    storage->setFailWrites(true);
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("Ov01"))), std::nullopt);
    EXPECT_NO_THROW(test::runTask(store->save(QStringLiteral("Ov01"), {})));
}

ConversationSummary nameBookPersonRow(const QString &accid, std::optional<QString> nickname)
{
    ConversationSummary row;
    row.id = 1;
    row.peer.convType = QStringLiteral("p2p");
    row.peer.accid = accid;
    row.peer.nickname = std::move(nickname);
    return row;
}

TEST(PresentConversationName, PrefersTheRemarkThenTheNameAlreadyShown)
{
    PersonNameBook book([] { return std::shared_ptr<NameBookStore>(); });
    const ConversationSummary shown = nameBookPersonRow(QStringLiteral("u1"), QStringLiteral("Shown"));
    const ConversationSummary fresh = nameBookPersonRow(QStringLiteral("u1"), QStringLiteral("Fresh"));
    const ConversationSummary bare = nameBookPersonRow(QStringLiteral("u1"), QStringLiteral("u1"));

    // No remark, friend list not complete: a name already shown stays.
    EXPECT_EQ(presentConversationName(shown, fresh, book).peer.nickname, QStringLiteral("Shown"));
    EXPECT_EQ(presentConversationName(shown, bare, book).peer.nickname, QStringLiteral("Shown"));
    EXPECT_EQ(presentConversationName(bare, fresh, book), fresh); // nothing usable shown
    EXPECT_EQ(presentConversationName(fresh, fresh, book), fresh);

    // A remark wins over every nickname.
    book.rememberRemark(QStringLiteral("U1"), QStringLiteral("Mum"));
    EXPECT_EQ(presentConversationName(shown, fresh, book).peer.nickname, QStringLiteral("Mum"));
    const ConversationSummary remarked = presentConversationName(fresh, fresh, book);
    EXPECT_EQ(remarked, fresh.copyWith({.peer = [&] {
                  PeerInfo peer = fresh.peer;
                  peer.nickname = QStringLiteral("Mum");
                  return peer;
              }()}));

    // With the complete friend list and no remark, rows stay as they are.
    book.rememberFriends({}, true);
    EXPECT_EQ(presentConversationName(shown, fresh, book), fresh);

    // Team rows never change.
    ConversationSummary team = nameBookPersonRow(QString(), QStringLiteral("x"));
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral("t1");
    book.rememberRemark(QString(), QStringLiteral("ignored"));
    EXPECT_EQ(presentConversationName(shown, team, book), team);
}

} // namespace
} // namespace orvane
