#pragma once

#include "core/records/friend_records.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class FriendFaces;

// One row of the friend picker.
struct FriendPickRow
{
    FriendInfo person;
    QString name; // the display name
    std::optional<QString> face; // the absolute display-size avatar address
    bool checkable = false;      // multi pick shows a check box
    bool checked = false;

    bool operator==(const FriendPickRow &) const = default;
};
using FriendPickRowRef = std::shared_ptr<const FriendPickRow>;

// The rows for `people`: display names, faces made absolute by `client` (none: no pictures), a
// check box when `checkable`, ticked where `selected` says.
QList<FriendPickRowRef> friendPickRows(const QList<FriendInfo> &people, const CoreClient *client, bool checkable,
                                       const std::function<bool(const QString &accid)> &selected);

// The shown friends as a list; a change of ticks alone signals only the rows it touches. The
// friend picker and the contact multi-picker both list their people with it, each under its own
// key prefixes.
class FriendPickerModel final : public QAbstractListModel
{
public:
    // KeyRole the key prefix and the account id; CheckKeyRole the check key prefix and the
    // account id (none on a row without a check box); AccidRole the account id; CheckedRole the
    // tick.
    enum Role { KeyRole = Qt::UserRole + 1, CheckKeyRole, AccidRole, CheckedRole };

    // Keys "friendPick-" and "friendPickCheck-".
    explicit FriendPickerModel(QObject *parent = nullptr);
    FriendPickerModel(QString keyPrefix, QString checkKeyPrefix, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<FriendPickRowRef> rows);
    const QList<FriendPickRowRef> &rows() const { return rows_; }
    FriendPickRowRef rowAt(int row) const;
    int rowOf(const QString &accid) const;

private:
    QString keyPrefix_;
    QString checkKeyPrefix_;
    QList<FriendPickRowRef> rows_;
};

// Where a picker row's parts sit in a row rectangle.
struct FriendPickRowGeometry
{
    QRectF avatar;
    QRectF name;
    QRectF check; // empty without a check box
};
inline constexpr int kFriendPickRowHeight = 60;
FriendPickRowGeometry friendPickRowGeometry(const QRectF &row, bool checkable);

// The picture that has arrived for `face`, or a null one.
QPixmap friendPickPicture(FriendFaces *faces, const std::optional<QString> &face);

// Paints a person's face into `box` (corners of `radius`, the avatar default when none).
void paintFriendPickFace(QPainter &painter, const QRectF &box, const QString &name, const std::optional<QString> &face,
                         std::optional<double> radius, FriendFaces *faces, const OvixTheme &theme);

// Paints a row's name on one line, elided at the right.
void paintFriendPickName(QPainter &painter, const QRectF &box, const QString &name, const QFont &font,
                         const QColor &colour);

// Paints a row's check box into `cell`: filled with `fill` and ticked when checked, a hint
// outline otherwise; a rounded square, or a circle when `round`.
void paintFriendPickCheck(QPainter &painter, const QRectF &cell, bool checked, const QColor &fill,
                          const SkinPalette &colours, bool round);

// Paints a picker row: the 40 face, the name on one line, the check box on a checkable row. A
// disabled list's rows paint muted and show no hover.
class FriendPickerDelegate final : public QStyledItemDelegate
{
public:
    // `faceRadius`: the faces' corners (the avatar default when none).
    FriendPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr,
                         std::optional<double> faceRadius = std::nullopt);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    std::optional<double> faceRadius_;
};

} // namespace orvane
