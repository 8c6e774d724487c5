/*
 * Keeps the phone layout in a centred column of limited width and paints the background across the
 * whole widget. Each resize works the column out again from the current width.
 */
#include "phone/portrait_shell.h"

#include "ui/theme/ovix_window.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {

double portraitColumnWidth(double available)
{
    // Must come first: std::min() would hand a NaN straight back, as comparisons with it are
    // false.
    if (!std::isfinite(available))
        return OvixWindow::kPortraitWidth;
    if (OvixWindow::isCompactWindow(available))
        return available;
    return std::min(available, OvixWindow::kPortraitWidth);
}

OvixPortraitShell::OvixPortraitShell(QWidget *content, QColor background, QWidget *parent)
    : QWidget(parent), column_(new QWidget(this)), content_(content), background_(background)
{
    column_->setObjectName(QStringLiteral("portrait-column"));
    auto *layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

void OvixPortraitShell::setBackground(QColor background)
{
    background_ = background;
    update();
}

void OvixPortraitShell::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), background_);
}

void OvixPortraitShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int column = int(std::lround(portraitColumnWidth(width())));
    // In a non-compact window 1000 wide the column is 390 and starts at (1000 - 390) / 2 = 305.
    column_->setGeometry((width() - column) / 2, 0, column, height());
}

} // namespace orvane

#include "moc_portrait_shell.cpp"
