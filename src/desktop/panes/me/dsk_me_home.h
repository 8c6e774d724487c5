#pragma once

#include "desktop/shell/dsk_boards.h"
#include "desktop/shell/win_avatar.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace orvane {

class DskFilePickerMemory;
class DskMeHomeState;

// The me home on the stage: the own avatar (a button that changes it), the name, the account
// line and the avatar change's result, in a centred column.
class DskMeHome final : public QWidget {
public:
    static constexpr int kColumnMaxWidth = 420;
    static constexpr int kAvatarSize = 72;

    // start: load profile and e-mail at once (tests may hold it back).
    DskMeHome(DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker, WinPictureLoader loader = {},
              QWidget *parent = nullptr, bool start = true);
    ~DskMeHome() override;

    // A rebuilt board from the shell; nothing reloads.
    void setBoard(DskSettingsBoard board);
    DskMeHomeState &state() const { return *state_; }

private:
    void render();

    DskMeHomeState *state_;
    WinPictureLoader loader_;
    QVBoxLayout *column_;
    QPointer<QWidget> body_;
    // Outside the widget tree: replaced bodies wait here for their deferred deletion, and go
    // with the page when no event loop runs again.
    std::unique_ptr<QWidget> retired_ = std::make_unique<QWidget>();
};

} // namespace orvane
