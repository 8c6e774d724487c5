#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QWidget>

namespace orvane {

// A filter chip: its text in a rounded outline; the chosen one in the accent, medium weight.
class FavoriteFilterChipButton final : public QAbstractButton
{
public:
    FavoriteFilterChipButton(const OvixTheme &theme, const QString &label, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SkinPalette colours_;
    QFont font_;
    bool chosen_ = false;
};

// The round accent button with a plus that adds a favourite.
class FavoriteCreateButton final : public QAbstractButton
{
public:
    FavoriteCreateButton(const OvixTheme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SkinPalette colours_;
};

// Grey bars in the shape of the list's rows while the first page loads.
class FavoriteSkeleton final : public QWidget
{
public:
    FavoriteSkeleton(const OvixTheme &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SkinPalette colours_;
};

// The block of an empty list: a large mark, "还没有收藏" and a muted hint.
QWidget *favoriteEmptyBlock(const OvixTheme &theme);

} // namespace orvane
