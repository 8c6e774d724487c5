#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace orvane {

// What a person avatar shows in its box; decided before painting so it can be checked.
struct AvatarLook
{
    enum class Fill { Placeholder, Picture, Marks };
    enum class Background { PlaceholderGrey, AccentSoft, BrandGradient };
    enum class Clip { None, Rounded, Oval };
    enum class LetterStyle { TitleLarge, TitleMedium, BodySmall, BodySmallAt10 };

    double width = 0;
    double height = 0;
    double radius = 0;
    Fill fill = Fill::Marks;
    Background background = Background::BrandGradient;
    Clip clip = Clip::Rounded;
    bool glyph = false; // the person glyph under the letter
    QString letter;
    LetterStyle letterStyle = LetterStyle::BodySmall;
    double glyphSize = 0;       // marks only
    double placeholderFont = 0; // placeholder only

    double shorterSide() const { return qMin(width, height); }
};

struct AvatarSpec
{
    double size = 40;
    QString name;
    std::optional<QString> imageUrl;
    std::optional<double> radius; // 8 when none
    std::optional<double> height; // the size when none
    bool tile = false;            // one cell of a team mosaic: flat and without glyph
    bool placeholder = false;     // grey look instead of the brand look when there is no image
};

// pictureReady: a picture for the URL has been loaded. An address whose picture is not there
// (still loading or failed) shows the marks.
AvatarLook avatarLook(const AvatarSpec &spec, bool pictureReady);

// The cells of a team mosaic of `count` faces (kept to 1..9) in a side by side box, 1 apart
// and 1 from the edge; rows of the small grid start at the top.
QList<QRectF> teamAvatarCellRects(int count, double side);

// The team badge's circle at the bottom-right corner of a team avatar of the given side.
QRectF teamBadgeRect(double side);

} // namespace orvane
