#pragma once

#include "teams/admin/speak/speak_windows_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>

namespace orvane {

class DskSwitch;
class FriendListBody;

// "发言时段": the switch that turns the restriction on and off, one row per span (tap to
// edit, the bin to remove) and "添加时段". Renders its SpeakWindowsState; closes without a
// result, the console reloads the team after it.
class SpeakWindowsPage final : public OvixScaffold
{
public:
    explicit SpeakWindowsPage(SpeakWindowsInputs inputs, QWidget *parent = nullptr);

    SpeakWindowsState &state() const { return *state_; }

    // The actions behind the controls, for the controls and for tests.
    QCoro::Task<void> add();
    QCoro::Task<void> edit(int index);

private:
    void render();

    OvixTheme theme_;
    SpeakWindowsState *state_;
    DskSwitch *switch_;
    FriendListBody *spans_;
};

} // namespace orvane
