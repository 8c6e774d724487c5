#include "contacts/person_name_book.h"

#include "core/records/conversation_summary.h"
#include "core/records/person_names.h"

#include <QPointer>
#include <QTimer>

namespace orvane {

QString personKey(const QString &accid) { return accid.trimmed().toLower(); }

PersonNameBook &PersonNameBook::instance()
{
    static PersonNameBook *book = new PersonNameBook; // lives for the whole process
    return *book;
}

PersonNameBook::PersonNameBook(StoreFactory storeFactory) : storeFactory_(std::move(storeFactory))
{
    if (!storeFactory_)
        storeFactory_ = [] { return createNameBookStore(); };
}

PersonNameBook::~PersonNameBook() = default;

void PersonNameBook::setStoreFactory(StoreFactory storeFactory)
{
    if (!storeFactory)
        return;
    storeFactory_ = std::move(storeFactory);
    store_.reset();
}

QCoro::Task<void> PersonNameBook::bindAccount(QString accid)
{
    if (!store_)
        store_ = storeFactory_();
    const QString account = accid.trimmed();
    // Every face and the home's services bind the account as they come up: the stored book is
    // read once per account.
    if (!account.isEmpty() && boundAccid_ == account && storedReadFor_ == account)
        co_return;
    const qint64 generation = ++generation_;
    if (account.isEmpty()) {
        boundAccid_.reset();
        storedReadFor_.reset();
        co_return;
    }
    if (boundAccid_ != account) {
        ++revision_;
        remarks_.clear();
        nicknames_.clear();
        rosterComplete_ = false;
    }
    boundAccid_ = account;
    auto store = store_;
    QPointer<QObject> alive(&saveContext_);
    const std::optional<NameBookSnapshot> stored = co_await store->load(account);
    if (!alive || generation_ != generation || boundAccid_ != account)
        co_return;
    storedReadFor_ = account;
    if (!stored || rosterComplete_)
        co_return;
    install(*stored);
}

void PersonNameBook::install(const NameBookSnapshot &stored)
{
    // Names learned in memory meanwhile are fresher than the stored ones.
    const auto fill = [](QMap<QString, QString> &into, const QMap<QString, QString> &from) {
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            const QString key = personKey(it.key());
            const auto label = usablePersonLabel(it.value(), it.key());
            if (!key.isEmpty() && label && !into.contains(key))
                into.insert(key, *label);
        }
    };
    fill(remarks_, stored.remarks);
    fill(nicknames_, stored.nicknames);
    ++revision_;
}

void PersonNameBook::clear()
{
    ++generation_;
    ++revision_;
    boundAccid_.reset();
    storedReadFor_.reset();
    saveQueued_ = false;
    remarks_.clear();
    nicknames_.clear();
    rosterComplete_ = false;
}

std::optional<QString> PersonNameBook::remarkOf(const QString &accid) const
{
    // Asked for every row of every list read: no key is built while there is nothing to find.
    if (remarks_.isEmpty())
        return std::nullopt;
    const auto found = remarks_.constFind(personKey(accid));
    return found == remarks_.cend() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QString> PersonNameBook::nicknameOf(const QString &accid) const
{
    if (nicknames_.isEmpty())
        return std::nullopt;
    const auto found = nicknames_.constFind(personKey(accid));
    return found == nicknames_.cend() ? std::nullopt : std::optional<QString>(*found);
}

void PersonNameBook::rememberRemark(const QString &accid, const std::optional<QString> &remark)
{
    const QString key = personKey(accid);
    if (key.isEmpty())
        return;
    if (auto label = usablePersonLabel(remark, accid))
        remarks_.insert(key, *label);
    else
        remarks_.remove(key);
    scheduleSave();
}

void PersonNameBook::rememberNickname(const QString &accid, const std::optional<QString> &nickname)
{
    const QString key = personKey(accid);
    if (key.isEmpty())
        return;
    if (auto label = usablePersonLabel(nickname, accid))
        nicknames_.insert(key, *label);
    else
        nicknames_.remove(key);
    scheduleSave();
}

void PersonNameBook::offerNickname(const QString &accid, const std::optional<QString> &nickname)
{
    const QString key = personKey(accid);
    const auto label = usablePersonLabel(nickname, accid);
    if (key.isEmpty() || !label)
        return;
    nicknames_.insert(key, *label);
    scheduleSave();
}

void PersonNameBook::rememberFriends(const QList<NameBookFriend> &friends, bool replaceRoster)
{
    if (replaceRoster) {
        remarks_.clear();
        nicknames_.clear();
        rosterComplete_ = true;
    }
    for (const NameBookFriend &person : friends) {
        std::optional<QString> firstName;
        for (const auto *candidate : {&person.displayName, &person.nickname, &person.alias}) {
            if (*candidate && !(*candidate)->trimmed().isEmpty()) {
                firstName = (*candidate)->trimmed();
                break;
            }
        }
        rememberRemark(person.accid, person.remark);
        rememberNickname(person.accid, firstName);
    }
    if (replaceRoster)
        scheduleSave();
}

void PersonNameBook::scheduleSave()
{
    // Every change of the names passes here.
    ++revision_;
    if (!boundAccid_ || !store_ || saveQueued_)
        return;
    saveQueued_ = true;
    // One save per burst of writes, after the current work: it reads the maps as they are then.
    QTimer::singleShot(0, &saveContext_, [this] { runScheduledSave(); });
}

void PersonNameBook::runScheduledSave()
{
    if (!saveQueued_)
        return; // cleared meanwhile
    saveQueued_ = false;
    if (!boundAccid_ || !store_)
        return;
    store_->save(*boundAccid_, snapshot());
}

void presentConversationNameInPlace(const ConversationSummary &basis, ConversationSummary &row,
                                    const PersonNameBook &book)
{
    if (row.peer.isTeam())
        return;
    if (const auto remark = book.remarkOf(row.peer.accid)) {
        if (row.peer.nickname != remark)
            row.peer.nickname = *remark;
        return;
    }
    if (book.rosterComplete())
        return;
    const auto shown = usablePersonLabel(basis.peer.nickname, basis.peer.accid);
    if (!shown || usablePersonLabel(row.peer.nickname, row.peer.accid) == shown)
        return;
    row.peer.nickname = *shown;
}

ConversationSummary presentConversationName(const ConversationSummary &basis, const ConversationSummary &row,
                                            const PersonNameBook &book)
{
    ConversationSummary shown = row;
    presentConversationNameInPlace(basis, shown, book);
    return shown;
}

} // namespace orvane
