#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

// The width of the portrait column in an available width (infinite or not a number when the
// window sets no bound): 390 without a bound, the whole width of a compact window, else at
// most 390.
double portraitColumnWidth(double available);

// The portrait frame of the phone layout: the page background over the window and the content
// in a column at the top centre, as tall as the window.
class OvixPortraitShell : public QWidget
{
    Q_OBJECT

public:
    OvixPortraitShell(QWidget *content, QColor background, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    QWidget *column() const { return column_; }
    void setBackground(QColor background);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *column_;
    QWidget *content_;
    QColor background_;
};

} // namespace orvane
