#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace orvane {

// A label of the sign-in pieces: plain text (server and user texts pass through here), word
// wrapped, with its stable key when it has one.
QLabel *signinLabel(const QFont &font, const QColor &colour, const QString &key, QWidget *parent = nullptr);

// The child with a gap above it, in a box that hides with it: a column's optional items keep
// their gaps only while they are shown.
QWidget *signinSpaced(QWidget *child, int above, Qt::Alignment alignment = {});

} // namespace orvane
