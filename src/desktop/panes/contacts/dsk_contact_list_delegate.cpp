/*
 * Draws the lines of a DskContactListModel straight from its shared line objects, so it needs
 * indexes of that model itself. sizeHint and paint both look the line up by row and split on
 * whether it holds a person: a header is a filled strip with a title, a person is a face, a name
 * and perhaps a divider. The places of face and name come from dskContactRowLayout, and the same
 * fonts serve for drawing text and for cutting it to width.
 */
#include "desktop/panes/contacts/dsk_contact_list_delegate.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/contacts/dsk_contact_list_model.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvane {
namespace {
constexpr double kContactPadLeft = 12;
constexpr double kContactAvatar = 40;
constexpr double kContactGap = 10;
constexpr double kContactPadRight = 12;

QFont dskContactFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

// Centres the avatar by height and gives the name what is left. A row at 0, 0 of 240 by 58 puts
// the avatar at 12, 9 and the name at 62 with width 240 - 12 - 62 = 166. A row too narrow for a
// name gives width 0, not a negative one.
DskContactRowLayout dskContactRowLayout(const QRectF &row)
{
    DskContactRowLayout layout;
    layout.avatar = QRectF(row.left() + kContactPadLeft, row.top() + (row.height() - kContactAvatar) / 2,
                           kContactAvatar, kContactAvatar);
    const double left = layout.avatar.right() + kContactGap;
    layout.name = QRectF(left, row.top(), qMax(0.0, row.right() - kContactPadRight - left), row.height());
    return layout;
}

// Keeps the palette's address and no copy, so the palette must outlive the delegate.
DskContactListDelegate::DskContactListDelegate(const SkinPalette &palette, QObject *parent)
    : QStyledItemDelegate(parent), palette_(&palette)
{
}

QFont DskContactListDelegate::nameFont()
{
    return dskContactFont(14, QFont::Normal);
}

QFont DskContactListDelegate::headerFont()
{
    return dskContactFont(12, QFont::Medium);
}

QSize DskContactListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const DskContactListModel *>(index.model());
    const DskContactLineRef line = model ? model->lineAt(index.row()) : nullptr;
    // A missing line, from a row out of range or another model, is sized as a header, while paint
    // draws nothing for it.
    const bool header = !line || !line->person;
    return QSize(option.rect.width(), header ? kDskContactHeaderHeight : kDskContactRowHeight);
}

void DskContactListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const DskContactListModel *>(index.model());
    const DskContactLineRef line = model ? model->lineAt(index.row()) : nullptr;
    if (!line)
        return;
    const QRectF row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!line->person) {
        painter->fillRect(row, palette_->tabBarBg);
        painter->setFont(headerFont());
        painter->setPen(palette_->textHint);
        const QRectF text = row.adjusted(16, 0, -kContactPadRight, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(headerFont()).elidedText(line->text, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, palette_->neutralFill);
    const DskContactRowLayout layout = dskContactRowLayout(row);
    const DskPerson &person = *line->person;
    // The hash comes from the account, so a changed name leaves it as it was.
    paintDskFace(*painter, layout.avatar, person.name, qHash(person.accid), person.avatarUrl);
    painter->setFont(nameFont());
    painter->setPen(palette_->textPrimary);
    painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(nameFont()).elidedText(person.name, Qt::ElideRight, layout.name.width()));
    // A divider under every person but the last of a section.
    const QModelIndex next = index.sibling(index.row() + 1, 0);
    // The model can't be null here, since a line was found through it. Past the last row the
    // sibling is invalid and after stays null.
    const DskContactLineRef after = next.isValid() ? model->lineAt(next.row()) : nullptr;
    if (after && after->person)
        painter->fillRect(QRectF(layout.name.left(), row.bottom(), row.right() - layout.name.left(), 1),
                          palette_->divider);
    painter->restore();
}

} // namespace orvane
