#pragma once

#include "friends/contacts_state.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class FriendFaces;

inline constexpr int kContactHeaderHeight = 28;
inline constexpr int kContactIndexWidth = 22;

// A friend row: 56, grown with a text scale above 1, never below 56.
int contactRowHeight(double textScale);

// One line of the sectioned list: a section header or a friend.
struct ContactLine
{
    QString id;     // unique in the list: the same friend twice still gets two lines
    QString text;   // the header's title or the friend's display name
    QString letter; // the section's
    std::optional<FriendInfo> person; // none for a header
    std::optional<QString> face;      // the absolute display-size avatar address

    bool operator==(const ContactLine &) const = default;
};
using ContactLineRef = std::shared_ptr<const ContactLine>;

// The headers and friends of the sections, in order; faces through `client` when given.
QList<ContactLineRef> contactLines(const QList<FriendSection> &sections, const CoreClient *client);

// Where the header of the letter's section starts in the list; none without that section.
std::optional<int> contactSectionOffset(const QString &letter, const QList<FriendSection> &sections, int rowHeight);

// The lines as a list model. New lines signal only the run that changed between the kept head
// and tail, so the view keeps its scroll position over a quiet reload.
class ContactLineModel final : public QAbstractListModel
{
public:
    // KeyRole: "contactsSection-" and the letter, or "contactRow-" and the account id.
    enum Role { KeyRole = Qt::UserRole + 1, AccidRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLines(QList<ContactLineRef> lines);
    const QList<ContactLineRef> &lines() const { return lines_; }
    ContactLineRef lineAt(int row) const;
    // The row whose KeyRole is `key`; -1 when none.
    int rowOf(const QString &key) const;

private:
    QList<ContactLineRef> lines_;
};

// Where a friend row's parts sit: the 40 face 16 from the left, the name 12 after it, clear
// of the index bar at the right.
struct ContactRowGeometry
{
    QRectF avatar;
    QRectF name;
};
ContactRowGeometry contactRowGeometry(const QRectF &row);

// Paints headers (the title in the small body style on the header fill) and friend rows.
class ContactLineDelegate final : public QStyledItemDelegate
{
public:
    ContactLineDelegate(OvixTheme theme, QPointer<FriendFaces> faces, int rowHeight, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintHeader(QPainter &painter, const QRectF &rect, const ContactLine &line) const;
    void paintRow(QPainter &painter, const QRectF &rect, const ContactLine &line, bool hovered, bool divider) const;

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    int rowHeight_;
};

} // namespace orvane
