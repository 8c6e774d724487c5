#pragma once

#include "ui/kit/twin_shower_geometry.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QList>
#include <QMargins>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace orvane {

// What one sheet shows; the builder hands it over and the sheet owns its widgets from then on.
struct TwinShowerSpec
{
    std::optional<QString> title; // plain text
    QWidget *content = nullptr;
    QList<QWidget *> actions; // right-aligned at the bottom
    QMargins contentPadding{24, 8, 24, 8};
    std::optional<TwinShowerRadii> shape;
    bool showClose = false;
};

// The round close button at the header's right end.
class TwinShowerCloseButton : public QAbstractButton
{
public:
    TwinShowerCloseButton(const OvixTheme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
};

// The actions in one right-aligned row 8 apart, or, when they do not fit, in a column.
class TwinShowerActionsBar : public QWidget
{
public:
    static constexpr QMargins kPadding{16, 8, 16, 16};
    static constexpr int kSpacing = 8;

    TwinShowerActionsBar(const OvixTheme &theme, QList<QWidget *> actions, QWidget *parent = nullptr);

    bool wraps(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The card's shape in the card's coordinates, so the fill keeps the card's corners.
    void setCardShape(const QPainterPath &shape);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    OvixTheme theme_;
    QList<QWidget *> actions_;
    QPainterPath shape_;
};

// The card of a sheet: header, body and actions on the palette's surface.
class TwinShowerCard : public QWidget
{
public:
    TwinShowerCard(const OvixTheme &theme, TwinShowerSpec spec, bool docked, QWidget *parent = nullptr);
    ~TwinShowerCard() override;

    TwinShowerRadii radii() const { return radii_; }
    bool docked() const { return docked_; }
    QWidget *header() const { return header_; }
    QWidget *body() const { return body_; }
    TwinShowerActionsBar *actionsBar() const { return actions_; }
    TwinShowerCloseButton *closeButton() const { return close_; }
    // The height the card wants at a width, with the body at its full height.
    int naturalHeight(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    OvixTheme theme_;
    bool docked_;
    TwinShowerRadii radii_;
    QMargins contentPadding_;
    QWidget *header_ = nullptr;
    QWidget *body_ = nullptr;
    QWidget *content_ = nullptr;
    TwinShowerActionsBar *actions_ = nullptr;
    TwinShowerCloseButton *close_ = nullptr;
    QWidget *outline_ = nullptr;
};

} // namespace orvane
