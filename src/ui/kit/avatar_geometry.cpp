/*
 * Works out avatar looks and positions without painting, so the widgets and the painter share the
 * same numbers. avatarLook tries the grey placeholder, then the loaded picture, and falls back to
 * the letter marks. The other functions place the mosaic cells and the badge circle inside a
 * square team avatar.
 */
#include "ui/kit/avatar_geometry.h"

#include "core/records/team_directory_faces.h"

#include <algorithm>
#include <array>

namespace orvane {

AvatarLook avatarLook(const AvatarSpec &spec, bool pictureReady)
{
    AvatarLook look;
    look.width = spec.size;
    look.height = spec.height.value_or(spec.size);
    const double d = look.shorterSide();
    look.radius = spec.tile ? 0 : spec.radius.value_or(8);
    // Oval needs the radius to reach half of both sides: radius 20 makes 40 by 40 oval, but 40 by
    // 60 stays rounded. The default 8 turns boxes of 16 or less oval.
    const bool round = !spec.tile && look.radius >= look.width / 2 && look.radius >= look.height / 2;
    look.clip = spec.tile ? AvatarLook::Clip::None : round ? AvatarLook::Clip::Oval : AvatarLook::Clip::Rounded;
    const bool image = !spec.imageUrl.value_or(QString()).trimmed().isEmpty();

    // An address rules the placeholder out even before its picture loads; such an avatar shows the
    // marks meanwhile.
    if (spec.placeholder && !image && !spec.tile) {
        look.fill = AvatarLook::Fill::Placeholder;
        look.background = AvatarLook::Background::PlaceholderGrey;
        look.clip = AvatarLook::Clip::Rounded;
        look.letter = avatarMark(spec.name, QStringLiteral("·"));
        look.placeholderFont = 0.42 * d;
        return look;
    }
    if (image && pictureReady) {
        look.fill = AvatarLook::Fill::Picture;
        look.background = AvatarLook::Background::AccentSoft;
        return look;
    }
    look.fill = AvatarLook::Fill::Marks;
    look.background = spec.tile ? AvatarLook::Background::AccentSoft : AvatarLook::Background::BrandGradient;
    look.glyph = !spec.tile;
    look.glyphSize = 0.78 * d;
    look.letter = avatarMark(spec.name);
    look.letterStyle = d >= 64   ? AvatarLook::LetterStyle::TitleLarge
                       : d >= 40 ? AvatarLook::LetterStyle::TitleMedium
                       : d >= 16 ? AvatarLook::LetterStyle::BodySmall
                                 : AvatarLook::LetterStyle::BodySmallAt10;
    return look;
}

QList<QRectF> teamAvatarCellRects(int count, double side)
{
    const int n = std::clamp(count, 1, 9);
    // Both cell sizes leave 1 at the edges and between cells. For side 40, c is 18.5 (1 + 18.5 + 1
    // + 18.5 + 1) and g is 12 (three cells and four gaps).
    const double c = (side - 3) / 2;
    const double g = (side - 4) / 3;
    switch (n) {
    case 1:
        return {QRectF(1, 1, side - 2, side - 2)};
    case 2:
        return {QRectF(1, 1, c, side - 2), QRectF(2 + c, 1, c, side - 2)};
    case 3:
        return {QRectF((side - c) / 2, 1, c, c), QRectF(1, 2 + c, c, c), QRectF(2 + c, 2 + c, c, c)};
    case 4:
        return {QRectF(1, 1, c, c), QRectF(2 + c, 1, c, c), QRectF(1, 2 + c, c, c), QRectF(2 + c, 2 + c, c, c)};
    default:
        break;
    }
    // Cells per row from the top, for 5 to 9 faces.
    static const std::array<QList<int>, 5> rows = {QList<int>{3, 2}, QList<int>{3, 3}, QList<int>{1, 3, 3},
                                                   QList<int>{2, 3, 3}, QList<int>{3, 3, 3}};
    QList<QRectF> cells;
    const QList<int> &shape = rows[std::size_t(n - 5)];
    for (int row = 0; row < shape.size(); ++row) {
        const int k = shape[row];
        const double top = 1 + row * (g + 1);
        // Centres a short row. With side 40 and two cells, the row with its gaps takes 27, so left
        // is 6.5 + 1 = 7.5 and the cells end at 32.5; a full row starts at 1.
        const double left = (side - (k * g + k + 1)) / 2 + 1;
        for (int j = 0; j < k; ++j)
            cells.append(QRectF(left + j * (g + 1), top, g, g));
    }
    return cells;
}

QRectF teamBadgeRect(double side)
{
    const double b = 0.28 * side;
    return QRectF(side - b, side - b, b, b);
}

} // namespace orvane
