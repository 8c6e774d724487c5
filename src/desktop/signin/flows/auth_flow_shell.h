#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AuthStepHeader;
class OvixTheme;

// The part of a registration or reset page that stays while its steps change: the step
// header, the step's body in a scroll view (16 below it) and the bottom bar 8 above the edge.
// The phone frame and the desktop chrome place it each in their own way.
class AuthFlowShell : public QWidget
{
public:
    static constexpr int kBodyGap = 16;
    static constexpr int kBottomGap = 8;

    int step() const;
    void setStep(int step);
    // Replaces the step's body; the old one goes.
    void setBody(QWidget *body);
    QWidget *body() const { return body_; }
    // The bar under the body; none for a step without one.
    void setBottomBar(QWidget *bar);
    QWidget *bottomBar() const { return bottomBar_; }
    // What the back button runs.
    void setBackAction(std::function<void()> back) { back_ = std::move(back); }
    void runBack();
    AuthStepHeader *header() const { return header_; }

protected:
    AuthFlowShell(const OvixTheme &theme, int step, QWidget *parent = nullptr);
    // The header, body and bar column, for the subclass to place.
    QWidget *column() const { return column_; }

private:
    QWidget *column_;
    AuthStepHeader *header_;
    QScrollArea *scroll_;
    QVBoxLayout *bottomHolder_;
    QPointer<QWidget> body_;
    QPointer<QWidget> bottomBar_;
    std::function<void()> back_;
};

// The back arrow of the flows' top bars: a chevron of our own, drawn in `colour`.
class AuthBackButton : public QAbstractButton
{
public:
    AuthBackButton(QColor colour, int iconSize, QSize target, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
    int iconSize_;
};

} // namespace orvane
