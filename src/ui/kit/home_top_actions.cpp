/*
 * Draws and wires a pair of round icon buttons, search and plus, for a page's title bar. The row
 * widget builds both buttons, lays them side by side and passes their clicks on to the callbacks
 * its host supplied. Each button paints itself: a tint while hovered or pressed, then a stroked
 * mark fitted to a centred box. The colour is copied from the theme at construction, so a later
 * theme change does not reach buttons already built.
 */
#include "ui/kit/home_top_actions.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvane {

QPainterPath homeTopGlyphPath(HomeTopGlyph glyph, const QRectF &box)
{
    // The marks are laid out on a 24-unit grid and scaled by the width alone, so the box must be
    // square. In the button's 22-pixel box one unit is 22/24, about 0.92 pixel.
    const double u = box.width() / 24;
    const auto at = [&box, u](double x, double y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    QPainterPath path;
    if (glyph == HomeTopGlyph::search) {
        path.addEllipse(at(10.5, 10.5), 6.5 * u, 6.5 * u);
        // The circle's rim crosses the diagonal near 15.1 (10.5 + 6.5 × 0.707). The handle starts
        // just outside it, and the width of the stroke closes the gap.
        path.moveTo(at(15.3, 15.3));
        path.lineTo(at(20.5, 20.5));
    } else {
        path.moveTo(at(12, 4.5));
        path.lineTo(at(12, 19.5));
        path.moveTo(at(4.5, 12));
        path.lineTo(at(19.5, 12));
    }
    return path;
}

HomeTopActionButton::HomeTopActionButton(HomeTopGlyph glyph, QColor colour, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), colour_(std::move(colour))
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void HomeTopActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        QColor tint = colour_;
        tint.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(rect()));
    }
    const QRectF box((width() - kGlyphSide) / 2.0, (height() - kGlyphSide) / 2.0, kGlyphSide, kGlyphSide);
    painter.setPen(QPen(colour_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(homeTopGlyphPath(glyph_, box));
}

HomeTopActions::HomeTopActions(const OvixTheme &theme, const QString &prefix, std::function<void()> onSearch,
                               std::function<void(QWidget *anchor)> onPlus, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor colour = theme.topBar.foreground;
    search_ = new HomeTopActionButton(HomeTopGlyph::search, colour);
    search_->setObjectName(prefix + QStringLiteral("Action-search"));
    search_->setToolTip(QStringLiteral("搜索"));
    search_->setAccessibleName(QStringLiteral("搜索"));
    plus_ = new HomeTopActionButton(HomeTopGlyph::plus, colour);
    plus_->setObjectName(prefix + QStringLiteral("Action-plus"));
    plus_->setToolTip(QStringLiteral("更多"));
    plus_->setAccessibleName(QStringLiteral("更多"));
    // Adding to the layout makes the buttons children of this widget. That has to precede
    // setVisible, because showing a widget without a parent opens it as a window of its own.
    row->addWidget(search_);
    row->addWidget(plus_);
    // An action the host gives nothing to do is not offered.
    search_->setVisible(bool(onSearch));
    plus_->setVisible(bool(onPlus));
    // The callback is moved away here, so the visibility test above has to run first.
    connect(search_, &QAbstractButton::clicked, this, [onSearch = std::move(onSearch)] {
        if (onSearch)
            onSearch();
    });
    connect(plus_, &QAbstractButton::clicked, this, [this, onPlus = std::move(onPlus)] {
        if (onPlus)
            onPlus(plus_);
    });
}

} // namespace orvane
