#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

namespace orvane {

// A "+" drawn in `colour`, for buttons that add a row.
QIcon teamAdminPlusIcon(const QColor &colour);

// The trailing delete control of a row: a painted bin, 40 square, muted while disabled.
class TeamAdminDeleteButton final : public QAbstractButton
{
public:
    TeamAdminDeleteButton(const QColor &colour, const QColor &disabled, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
    QColor disabled_;
};

} // namespace orvane
