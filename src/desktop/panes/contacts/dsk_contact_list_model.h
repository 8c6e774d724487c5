#pragma once

#include "desktop/panes/contacts/dsk_contact_list_sections.h"

#include <QAbstractListModel>
#include <QWidget>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What the contact list is given on every rebuild of the shell.
struct DskContactListInputs
{
    QList<DskPerson> people;
    std::function<void(const DskPerson &person)> onOpen;
    std::function<void(const DskPerson &person)> onMessage;
    std::function<void()> onOpenNewFriends;
    // Opens the add-friend page over the window of `from`; none hides the "添加朋友" entry.
    std::function<void(QWidget *from)> onOpenAddFriend;
    // Opens the contact tags over the window of `from`; none hides the "分组标签" entry.
    std::function<void(QWidget *from)> onOpenContactTags;
    int pending = 0;      // unread pending friend requests
    bool loading = false; // the first load runs and no friend is known yet
    QString emptyText;
};

// The choices of a contact's menu, in menu order.
enum class DskContactMenu { message, profile };

// What the body below the new-friends entry shows.
enum class DskContactBody { loading, empty, list };
DskContactBody dskContactBody(bool loading, const QList<DskContactSection> &sections);

// The pending badge's text: empty below 1, the count up to 99, "99+" above.
QString dskContactBadgeText(int pending);

// Runs a menu choice; none (the menu closed) runs nothing.
void dskRunContactMenu(const DskContactListInputs &inputs, const DskPerson &person,
                       std::optional<DskContactMenu> choice);

// One line of the list: a section header or a person.
struct DskContactLine
{
    QString key; // unique in the list
    QString text; // the header's title or the person's name
    QString letter;
    std::optional<DskPerson> person; // none for a header

    bool operator==(const DskContactLine &) const = default;
};
using DskContactLineRef = std::shared_ptr<const DskContactLine>;

// The lines of the sections, headers before their people.
QList<DskContactLineRef> dskContactLines(const QList<DskContactSection> &sections);

// The sections as one flat list of shared, immutable lines. New lines signal only what changed
// (removed, moved, inserted, changed), so the view keeps its scroll position.
class DskContactListModel final : public QAbstractListModel
{
public:
    // KeyRole: the line's stable key, "dsk-contact-section-" and the letter or "dsk-contact-" and the account.
    enum Role { KeyRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLines(QList<DskContactLineRef> lines);
    const QList<DskContactLineRef> &lines() const { return lines_; }
    DskContactLineRef lineAt(int row) const;
    int rowOf(const QString &key) const;

private:
    int findFrom(const QString &key, int from) const;

    QList<DskContactLineRef> lines_;
};

} // namespace orvane
