#pragma once

#include "contacts/name_book_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

struct ConversationSummary;

// What the name book takes from a friend record: the account and its names.
struct NameBookFriend
{
    QString accid;
    std::optional<QString> remark;
    std::optional<QString> displayName;
    std::optional<QString> nickname;
    std::optional<QString> alias;

    bool operator==(const NameBookFriend &) const = default;
};

// The key of a person: the account id trimmed and lower-cased.
QString personKey(const QString &accid);

// What the signed-in user calls each person: remarks and nicknames learned from friend
// lists, conversation rows and profile cards, kept per account between runs and answered
// synchronously. Only usable labels are kept (trimmed; not blank, not "用户", not the
// account id itself). Unbound, it collects names in memory only.
class PersonNameBook
{
public:
    using StoreFactory = std::function<std::shared_ptr<NameBookStore>()>;

    static PersonNameBook &instance();

    // The store is made on the first bindAccount (createNameBookStore by default).
    explicit PersonNameBook(StoreFactory storeFactory = {});
    ~PersonNameBook();

    PersonNameBook(const PersonNameBook &) = delete;
    PersonNameBook &operator=(const PersonNameBook &) = delete;

    // Binds the book to an account and fills its gaps from storage. Another account
    // empties the book first; a blank id unbinds and keeps the names.
    QCoro::Task<void> bindAccount(QString accid);
    // Where the names are kept from the next bind on (the engine's storage for the process book).
    void setStoreFactory(StoreFactory storeFactory);
    // Empties and unbinds; a load in flight is then dropped and nothing is saved.
    void clear();

    std::optional<QString> remarkOf(const QString &accid) const;
    std::optional<QString> nicknameOf(const QString &accid) const;

    // Stores the usable label, or forgets the entry when the label is not usable.
    void rememberRemark(const QString &accid, const std::optional<QString> &remark);
    void rememberNickname(const QString &accid, const std::optional<QString> &nickname);
    // Stores a usable nickname; never forgets one.
    void offerNickname(const QString &accid, const std::optional<QString> &nickname);
    // With replaceRoster the list is the complete friend list: the book is emptied first
    // and saved afterwards even when the list is empty.
    void rememberFriends(const QList<NameBookFriend> &friends, bool replaceRoster);

    std::optional<QString> boundAccount() const { return boundAccid_; }
    bool rosterComplete() const { return rosterComplete_; }
    qint64 generation() const { return generation_; }
    // Moves on with every change of the names, so that a caller can tell that names it
    // derived earlier are still current.
    quint64 revision() const { return revision_; }
    NameBookSnapshot snapshot() const { return {remarks_, nicknames_}; }

private:
    void scheduleSave();
    void runScheduledSave();
    void install(const NameBookSnapshot &stored);

    StoreFactory storeFactory_;
    QMap<QString, QString> remarks_;
    QMap<QString, QString> nicknames_;
    std::shared_ptr<NameBookStore> store_;
    std::optional<QString> boundAccid_;
    std::optional<QString> storedReadFor_; // the account whose stored book was read in
    qint64 generation_ = 0;
    quint64 revision_ = 0;
    bool saveQueued_ = false;
    bool rosterComplete_ = false;
    // Context of the queued save, so that a save never runs after the book is gone.
    QObject saveContext_;
};

// The conversation row to show: a team row unchanged; a one-to-one row takes the stored
// remark as its peer nickname; without a remark, and unless the friend list is complete,
// a name already shown on `basis` is kept over the row's own.
ConversationSummary presentConversationName(const ConversationSummary &basis, const ConversationSummary &row,
                                            const PersonNameBook &book = PersonNameBook::instance());
// The same, on the row itself (`basis` may be the row).
void presentConversationNameInPlace(const ConversationSummary &basis, ConversationSummary &row,
                                    const PersonNameBook &book);

} // namespace orvane
