/*
 * Builds the forward picker's rows, keeps them in a list model and paints them. forwardPickRows
 * makes fresh immutable rows from a catalog, and setRows compares them with the shown ones by key
 * and content to signal what differs. The delegate fetches the whole row through rowAt instead of
 * going through the data roles, so it draws rows of ForwardPickerModel alone. Rows are shared
 * pointers, so one fetched earlier stays valid after the model has moved on.
 */
#include "friends/forward_target_list.h"

#include "friends/friend_faces.h"
#include "friends/friend_picker_list.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"

#include <QHash>
#include <QSet>
#include <QPainter>

namespace orvane {
namespace {

// Past this many separate runs of removed or inserted rows, one reset costs the view less
// than the signals would.
constexpr int kForwardMostRuns = 32;

// The check key and the target stay empty, which marks a row that cannot be picked.
ForwardPickRowRef forwardPlainRow(ForwardPickRow::Kind kind, const QString &key, const QString &title)
{
    auto row = std::make_shared<ForwardPickRow>();
    row->kind = kind;
    row->key = key;
    row->title = title;
    return row;
}

std::optional<QString> forwardFace(const CoreClient *client, const std::optional<QString> &url)
{
    return client ? friendFaceUrl(*client, url) : std::nullopt;
}

} // namespace

// The key prefixes keep a friend and a team with the same id apart, as in "forwardPick-contact-7"
// and "forwardPick-team-7"; setRows falls back to a reset when keys repeat.
QList<ForwardPickRowRef> forwardPickRows(const ForwardCatalog &catalog, const std::optional<ForwardTarget> &chosen,
                                         const std::optional<QString> &friendsNotice,
                                         const std::optional<QString> &teamsNotice, const CoreClient *client)
{
    QList<ForwardPickRowRef> rows;
    // The 4 leaves room for two notices and two section titles.
    rows.reserve(catalog.friends.size() + catalog.teams.size() + 4);
    if (friendsNotice)
        rows.append(forwardPlainRow(ForwardPickRow::Kind::notice, QStringLiteral("forwardNotice-contact"), *friendsNotice));
    if (teamsNotice)
        rows.append(forwardPlainRow(ForwardPickRow::Kind::notice, QStringLiteral("forwardNotice-team"), *teamsNotice));
    if (!catalog.friends.isEmpty())
        rows.append(forwardPlainRow(ForwardPickRow::Kind::section, QStringLiteral("forwardSection-contact"),
                                    QStringLiteral("联络人")));
    for (const FriendInfo &person : catalog.friends) {
        auto row = std::make_shared<ForwardPickRow>();
        row->kind = ForwardPickRow::Kind::contact;
        row->key = QStringLiteral("forwardPick-contact-") + person.accid;
        row->checkKey = QStringLiteral("forwardPickCheck-contact-") + person.accid;
        row->title = person.displayName();
        row->face = forwardFace(client, person.avatarUrl);
        row->target.contact = person;
        // Compared by id, so the mark survives a reload that brings a new name or picture for the
        // same friend.
        row->checked = chosen && chosen->sameAs(row->target);
        rows.append(std::move(row));
    }
    if (!catalog.teams.isEmpty())
        rows.append(forwardPlainRow(ForwardPickRow::Kind::section, QStringLiteral("forwardSection-team"),
                                    QStringLiteral("群")));
    for (const TeamDirectoryEntry &team : catalog.teams) {
        auto row = std::make_shared<ForwardPickRow>();
        row->kind = ForwardPickRow::Kind::team;
        row->key = QStringLiteral("forwardPick-team-") + team.teamId;
        row->checkKey = QStringLiteral("forwardPickCheck-team-") + team.teamId;
        row->title = team.name.isEmpty() ? QStringLiteral("群聊") : team.name;
        row->subtitle = QString::number(team.memberCount) + QStringLiteral(" 人");
        row->face = forwardFace(client, team.avatarUrl);
        // A team without member faces shows one face marked with its name.
        row->faces = team.faces.isEmpty()
                         ? QList<TeamAvatarFace>{TeamAvatarFace{team.name.isEmpty() ? QStringLiteral("群") : team.name, {}}}
                         : team.faces;
        row->target.team = team;
        row->checked = chosen && chosen->sameAs(row->target);
        rows.append(std::move(row));
    }
    return rows;
}

int ForwardPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ForwardPickerModel::data(const QModelIndex &index, int role) const
{
    const ForwardPickRowRef row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case KeyRole:
        return row->key;
    case CheckKeyRole:
        return row->checkKey.isEmpty() ? QVariant() : QVariant(row->checkKey);
    case CheckedRole:
        return row->checked;
    default:
        return {};
    }
}

// Friend and team rows are enabled but not selectable: the view holds no selection of its own, and
// the choice shows through the row's checked field.
Qt::ItemFlags ForwardPickerModel::flags(const QModelIndex &index) const
{
    const ForwardPickRowRef row = rowAt(index.row());
    if (!row)
        return Qt::NoItemFlags;
    const bool pickable = row->kind == ForwardPickRow::Kind::contact || row->kind == ForwardPickRow::Kind::team;
    return pickable ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Any row number is accepted, including the -1 that rowOf gives for an unknown key; outside the
// list the answer is null.
ForwardPickRowRef ForwardPickerModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int ForwardPickerModel::rowOf(const QString &key) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->key == key)
            return int(i);
    }
    return -1;
}

void ForwardPickerModel::resetTo(QList<ForwardPickRowRef> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Works in two passes: the first only compares and may still choose a reset, the second changes
// rows_ step by step. From A B C D to A C E D it finds B gone and E new, two runs, then removes
// row 1 and inserts E at row 2.
void ForwardPickerModel::setRows(QList<ForwardPickRowRef> rows)
{
    // Filtering keeps the rows' order, so kept rows appear in the same order in both lists;
    // anything else (a reload that reorders, repeated keys) is applied as a reset.
    QHash<QString, qsizetype> newAt;
    newAt.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (newAt.contains(rows.at(i)->key))
            return resetTo(std::move(rows));
        newAt.insert(rows.at(i)->key, i);
    }
    // Marks, by old index, the rows whose key is also in the new list; the removal loop below
    // reads it.
    QList<bool> oldKept(rows_.size(), false);
    qsizetype lastAt = -1;
    int runs = 0;
    bool inRun = false;
    QSet<QString> oldKeys;
    oldKeys.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const QString &key = rows_.at(i)->key;
        // The shown rows can hold repeated keys as well, because a reset takes any list as it is.
        if (oldKeys.contains(key))
            return resetTo(std::move(rows));
        oldKeys.insert(key);
        const auto found = newAt.constFind(key);
        if (found == newAt.constEnd()) {
            // Neighbouring rows count as one run, since they go out in one signal; a kept row ends
            // the run.
            runs += inRun ? 0 : 1;
            inRun = true;
            continue;
        }
        inRun = false;
        // Kept rows must have rising positions in the new list. From A B to B A, A is found at 1
        // and then B at 0, so the list is reset.
        if (*found < lastAt)
            return resetTo(std::move(rows));
        lastAt = *found;
        oldKept[i] = true;
    }
    inRun = false;
    for (const ForwardPickRowRef &row : std::as_const(rows)) {
        // oldKeys is complete by now, so a key not in it belongs to a row to insert; these runs
        // add to the same count as the removed ones.
        if (oldKeys.contains(row->key)) {
            inRun = false;
        } else {
            runs += inRun ? 0 : 1;
            inRun = true;
        }
    }
    if (runs > kForwardMostRuns)
        return resetTo(std::move(rows));

    // Removals from the bottom up, so the indexes above stay valid.
    for (qsizetype end = rows_.size() - 1; end >= 0;) {
        if (oldKept.at(end)) {
            --end;
            continue;
        }
        // Widens the run upwards to the first removed row, so neighbours leave together in one
        // signal.
        qsizetype first = end;
        while (first > 0 && !oldKept.at(first - 1))
            --first;
        beginRemoveRows({}, int(first), int(end));
        rows_.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }
    // Insertions top down, with changed content signalled for the kept rows.
    qsizetype at = 0;
    // What is left of rows_ is now a subsequence of rows in the same order, so each new row either
    // matches the one at `at` or is an insertion. The loop relies on that to advance: a known key
    // out of place would make an empty run and leave i where it is.
    for (qsizetype i = 0; i < rows.size();) {
        if (at < rows_.size() && rows_.at(at)->key == rows.at(i)->key) {
            // Compares contents, not pointers: the rows are built afresh for each call, so
            // comparing pointers would signal every kept row.
            if (!(*rows_.at(at) == *rows.at(i))) {
                rows_[at] = rows.at(i);
                const QModelIndex changed = index(int(at));
                Q_EMIT dataChanged(changed, changed);
            }
            ++at;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < rows.size() && !oldKeys.contains(rows.at(end)->key))
            ++end;
        // The last index is inclusive: two rows inserted at 3 are announced as 3 to 4.
        beginInsertRows({}, int(at), int(at + (end - i) - 1));
        for (qsizetype k = i; k < end; ++k)
            rows_.insert(at + (k - i), rows.at(k));
        endInsertRows();
        at += end - i;
        i = end;
    }
}

// For a row of 360 by 64 at the origin, the face spans 16 to 56 across and 12 to 52 down, the
// check box starts at 324, and the text runs from 68 for 244. Name and subtitle, 22 and 18 high,
// together match the face's 40. In a very narrow row the text width stops at 0 instead of going
// negative.
ForwardPickRowGeometry forwardPickRowGeometry(const QRectF &row, bool subtitle)
{
    ForwardPickRowGeometry geometry;
    geometry.avatar = QRectF(row.left() + 16, row.top() + (row.height() - 40) / 2, 40, 40);
    geometry.check = QRectF(row.right() - 16 - 20, row.top() + (row.height() - 20) / 2, 20, 20);
    const double left = geometry.avatar.right() + 12;
    const double width = qMax(0.0, geometry.check.left() - 12 - left);
    if (subtitle) {
        geometry.name = QRectF(left, geometry.avatar.top(), width, 22);
        geometry.subtitle = QRectF(left, geometry.name.bottom(), width, 18);
    } else {
        geometry.name = QRectF(left, row.top(), width, row.height());
    }
    return geometry;
}

ForwardPickerDelegate::ForwardPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces))
{
}

// Heights differ by kind. Under another model, a proxy for example, the cast gives null and the
// friend and team height is used.
QSize ForwardPickerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const ForwardPickerModel *>(index.model());
    const ForwardPickRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (row && row->kind == ForwardPickRow::Kind::section)
        return {option.rect.width(), kForwardSectionHeight};
    if (row && row->kind == ForwardPickRow::Kind::notice)
        return {option.rect.width(), kForwardNoticeHeight};
    return {option.rect.width(), kForwardPickRowHeight};
}

void ForwardPickerDelegate::paintFace(QPainter *painter, const QRectF &box, const ForwardPickRow &row) const
{
    if (row.kind != ForwardPickRow::Kind::team) {
        paintFriendPickFace(*painter, box, row.title, row.face, std::nullopt, faces_, theme_);
        return;
    }
    AvatarPaint::TeamAvatarLook look;
    look.faces = row.faces;
    look.picture = friendPickPicture(faces_, row.face);
    // One entry per face in the same order, so pictures and faces pair up by index.
    for (const TeamAvatarFace &face : row.faces)
        look.facePictures.append(friendPickPicture(faces_, face.imageUrl));
    painter->save();
    // The avatar is drawn in a box starting at 0,0, so the painter is moved to the face's corner;
    // restoring it keeps the shift away from the name and check box.
    painter->translate(box.topLeft());
    AvatarPaint::team(*painter, QRectF(QPointF(0, 0), box.size()), look, theme_);
    painter->restore();
}

// Draws everything itself without calling the base class, so hover, check mark and divider have to
// be handled here. The null check comes before save(), and both later exits restore the painter.
void ForwardPickerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const ForwardPickerModel *>(index.model());
    const ForwardPickRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const SkinPalette &colours = theme_.colours();
    const QRectF rect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont font = theme_.font(OvixTextRole::bodyLarge);
    if (row->kind == ForwardPickRow::Kind::section || row->kind == ForwardPickRow::Kind::notice) {
        const bool notice = row->kind == ForwardPickRow::Kind::notice;
        if (notice)
            painter->fillRect(rect, colours.softFill);
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(notice ? QColor(0xFFFA5151) : colours.textHint);
        painter->drawText(rect.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, row->title);
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, colours.softFill);
    // Friend rows have no subtitle, so their name box takes the row's full height.
    const ForwardPickRowGeometry geometry = forwardPickRowGeometry(rect, !row->subtitle.isEmpty());
    paintFace(painter, geometry.avatar, *row);

    font.setPixelSize(15);
    paintFriendPickName(*painter, geometry.name, row->title, font, colours.textPrimary);
    if (!row->subtitle.isEmpty()) {
        QFont small = font;
        small.setPixelSize(12);
        painter->setFont(small);
        painter->setPen(colours.textHint);
        painter->drawText(geometry.subtitle, Qt::AlignLeft | Qt::AlignVCenter, row->subtitle);
    }

    paintFriendPickCheck(*painter, geometry.check, row->checked, colours.accent, colours, true);
    // Begins at the name's left edge, leaving the part under the face clear, and comes after the
    // hover fill, which would otherwise cover it.
    painter->fillRect(QRectF(geometry.name.left(), rect.bottom() - 1, rect.right() - geometry.name.left(), 1),
                      colours.divider);
    painter->restore();
}

} // namespace orvane
