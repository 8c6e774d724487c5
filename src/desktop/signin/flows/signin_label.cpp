/*
 * Builds two small pieces for the sign-in pages: a coloured, wrapping text label and a box that
 * puts a gap above a widget.
 */
#include "desktop/signin/flows/signin_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

QLabel *signinLabel(const QFont &font, const QColor &colour, const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QWidget *signinSpaced(QWidget *child, int above, Qt::Alignment alignment)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, above, 0, 0);
    column->setSpacing(0);
    // The layout moves the child under the box, so it is hidden and deleted with the box whatever
    // parent it had before.
    column->addWidget(child, 0, alignment);
    return box;
}

} // namespace orvane
