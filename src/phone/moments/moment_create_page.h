#pragma once

#include "phone/moments/moments_args.h"
#include "ui/theme/ovix_scaffold.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

namespace orvane {

class MomentCreateState;
class OvixButton;

// "发布动态": text, up to nine pictures uploaded as they are picked, who may see it, "发布".
// Leaves with the created moment.
class MomentCreatePage final : public OvixScaffold
{
public:
    explicit MomentCreatePage(MomentsPageArgs args, QWidget *parent = nullptr);
    ~MomentCreatePage() override;

    MomentCreateState *state() const { return state_; }
    OvixButton *submitButton() const { return submit_; }

private:
    void render();

    MomentsPageArgs args_;
    MomentCreateState *state_;
    QPlainTextEdit *text_;
    QWidget *tiles_;
    QProgressBar *progress_;
    QLabel *progressText_;
    OvixButton *public_;
    OvixButton *self_;
    QLabel *hint_;
    QLabel *error_;
    OvixButton *submit_;
};

} // namespace orvane
