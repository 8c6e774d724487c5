#pragma once

#include "ui/theme/ovix_theme.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvane {

class OvixButton;
class RadarState;

// The card of the selected person (key "radar-card"): name and distance, then "已是好友" for a
// friend, "已申请" once asked, else the optional note and "发送好友申请" ("提交中" while sending).
class RadarCard final : public QWidget
{
public:
    RadarCard(const OvixTheme &theme, RadarState *state, QWidget *parent = nullptr);

    // Shows the state's selected person; hides itself when there is none on the disc.
    void render();

    QLineEdit *messageField() const { return message_; }
    OvixButton *applyButton() const { return apply_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    RadarState *state_;
    QLabel *name_;
    QLabel *distance_;
    QLabel *friend_;
    QLabel *asked_;
    QWidget *form_;
    QLineEdit *message_;
    OvixButton *apply_;
};

} // namespace orvane
