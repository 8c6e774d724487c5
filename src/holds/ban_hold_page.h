#pragma once

#include "holds/ban_hold_controller.h"
#include "holds/hold_scaffold.h"

class QLabel;
class QPlainTextEdit;

namespace orvane {

class OvixButton;

// The ban page: the hold's reason and the appeal form, the appeal's number once accepted.
// Back navigation cannot leave it.
class BanHoldPage : public HoldScaffold
{
public:
    static constexpr int kNoteMinLines = 2;
    static constexpr int kNoteMaxLines = 4;

    BanHoldPage(const OvixTheme &theme, AccessHold hold, BanAppealCall appeal, QWidget *parent = nullptr);

    BanHoldController &controller() { return *controller_; }

private:
    void render();
    void fitNote();

    BanHoldController *controller_;
    QWidget *form_;
    QPlainTextEdit *note_;
    QLabel *error_;
    OvixButton *button_;
    QLabel *done_;
};

} // namespace orvane
