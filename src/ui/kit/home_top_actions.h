#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QWidget>
#include <functional>

namespace orvane {

// The marks of the two buttons in a square box, to be stroked: a magnifier and a plus.
enum class HomeTopGlyph { search, plus };
QPainterPath homeTopGlyphPath(HomeTopGlyph glyph, const QRectF &box);

// One round icon button of the pair.
class HomeTopActionButton final : public QAbstractButton
{
public:
    static constexpr int kSide = 40;
    static constexpr int kGlyphSide = 22;

    HomeTopActionButton(HomeTopGlyph glyph, QColor colour, QWidget *parent = nullptr);
    HomeTopGlyph glyph() const { return glyph_; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HomeTopGlyph glyph_;
    QColor colour_;
};

// The search and plus buttons at the right of the phone home pages' title bars. The keys are
// the host page's prefix followed by "Action-search" and "Action-plus"; the plus action is
// given the plus button, so that a menu can hang under it.
class HomeTopActions final : public QWidget
{
public:
    HomeTopActions(const OvixTheme &theme, const QString &prefix, std::function<void()> onSearch,
                   std::function<void(QWidget *anchor)> onPlus, QWidget *parent = nullptr);

    HomeTopActionButton *searchButton() const { return search_; }
    HomeTopActionButton *plusButton() const { return plus_; }

private:
    HomeTopActionButton *search_;
    HomeTopActionButton *plus_;
};

} // namespace orvane
