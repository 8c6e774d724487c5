#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace orvane {

// A word-wrapped plain-text label of the prompts: texts may come from the update service and
// are never read as rich text.
QLabel *lumetLabel(const QFont &font, const QColor &colour, QWidget *parent = nullptr);
void lumetRestyle(QLabel *label, const QFont &font, const QColor &colour);

} // namespace orvane
