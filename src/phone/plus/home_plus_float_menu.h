#pragma once

#include "phone/plus/home_plus_float_geometry.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// One row of the floating menu as shown: its label (up to two lines), its icon (made for the
// row) and its key.
struct HomePlusFloatRow
{
    QString label;
    std::function<QWidget *()> icon;
    QString key;
};

// A row of the floating menu with the value it answers.
template<typename T>
struct HomePlusFloatItem : HomePlusFloatRow
{
    T value;
};

// One tappable row: icon, white label, 52 high.
class HomePlusFloatRowButton final : public QAbstractButton
{
public:
    HomePlusFloatRowButton(const OvixTheme &theme, const HomePlusFloatRow &row, QWidget *parent = nullptr);
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QFont font_;
};

// The menu's layer over its window's page stack: a nearly clear barrier over the whole
// screen, the dark panel with its arrow under the anchor, one row per item. It answers once:
// a row's index, or none for a tap beside the panel or Esc, and leaves its stack as it answers.
class HomePlusFloatLayer final : public QWidget
{
public:
    static inline const QColor kPanelColour = QColor::fromRgba(0xFF4C4C4C);

    HomePlusFloatLayer(const OvixTheme &theme, const QList<HomePlusFloatRow> &rows, QWidget *anchor,
                       QWidget *parent = nullptr);

    const HomePlusFloatGeometry &geometryNow() const { return geometry_; }
    QList<HomePlusFloatRowButton *> rows() const { return rows_; }
    // The safe insets of the screen; none on a desktop window.
    void setInsets(double top, double bottom);
    void answer(std::optional<int> index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();
    std::optional<QPointF> anchorPoint() const;

    QPointer<QWidget> anchor_;
    QList<HomePlusFloatRowButton *> rows_;
    HomePlusFloatGeometry geometry_;
    double topInset_ = 0;
    double bottomInset_ = 0;
    bool answered_ = false;
};

// Shows the floating menu over the page stack of `host`, hanging under `anchor`, and answers
// the chosen row's index; none when dismissed or when there is no stack to show it on.
QCoro::Task<std::optional<int>> showHomePlusFloatRows(QWidget *anchor, QWidget *host, OvixTheme theme,
                                                      QList<HomePlusFloatRow> rows);

// The same, answering the chosen item's value.
template<typename T>
QCoro::Task<std::optional<T>> showHomePlusFloatMenu(QWidget *anchor, QWidget *host, OvixTheme theme,
                                                    QList<HomePlusFloatItem<T>> items)
{
    QList<HomePlusFloatRow> rows;
    for (const HomePlusFloatItem<T> &item : items)
        rows.append(item);
    const std::optional<int> chosen = co_await showHomePlusFloatRows(anchor, host, std::move(theme), std::move(rows));
    if (!chosen || *chosen < 0 || *chosen >= items.size())
        co_return std::nullopt;
    co_return items.at(*chosen).value;
}

} // namespace orvane
