#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

namespace orvane {

// The colours and measures of the update prompts; the host supplies them from its skin.
struct LumetTheme
{
    QColor text;
    QColor muted;
    QColor accent;
    QColor onAccent;
    QColor danger;
    QColor surface;
    QColor scrim;
    double cornerRadius = 12;
    int gap = 8;
    double titleSize = 18;
    double bodySize = 14;
    double captionSize = 12;
    QStringList fontFamilies; // the host's text families, first choice first

    // A font of the given pixel size and weight in the host's families.
    QFont font(double pixelSize, QFont::Weight weight = QFont::Normal) const
    {
        QFont f;
        if (!fontFamilies.isEmpty())
            f.setFamilies(fontFamilies);
        f.setPixelSize(qMax(1, qRound(pixelSize)));
        f.setWeight(weight);
        return f;
    }

    bool operator==(const LumetTheme &) const = default;
};

} // namespace orvane
