/*
 * Makes and restyles the prompts' text labels; a new label goes through the same restyle call that
 * later theme changes use.
 */
#include "lumet/lumet_label.h"

#include <QPalette>

namespace orvane {

QLabel *lumetLabel(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    lumetRestyle(label, font, colour);
    return label;
}

void lumetRestyle(QLabel *label, const QFont &font, const QColor &colour)
{
    label->setFont(font);
    // Starting from the label's own palette leaves its other colour roles as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace orvane
