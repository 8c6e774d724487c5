#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class OvixTheme;

// The three-step indicator over every step of the registration and the reset: "①资料",
// "②验证", "③完成", the current one in the accent and semibold. A one-pixel marker in its corner
// holds the step number for automated checks.
class AuthStepHeader : public QWidget
{
public:
    static constexpr int kTopInset = 16;
    static constexpr int kBottomInset = 8;

    AuthStepHeader(const OvixTheme &theme, int step, QWidget *parent = nullptr);

    int step() const { return step_; }
    void setStep(int step);
    QLabel *cell(int index) const { return cells_[index]; }
    QLabel *marker() const { return marker_; }

private:
    QColor hint_;
    QLabel *cells_[3];
    QLabel *marker_;
    int step_ = -1;
};

} // namespace orvane
