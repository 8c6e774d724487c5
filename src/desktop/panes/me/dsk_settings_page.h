#pragma once

#include "desktop/shell/dsk_boards.h"
#include "desktop/shell/win_avatar.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace orvane {

class DskFilePickerMemory;
class DskSettingsPageState;

// The settings page on the stage: one scrolling column with the current group's section (the
// profile editor in place of the account section while it is open). Its state lives as long
// as the page; the shell hands it new groups and boards through setInputs.
class DskSettingsPage final : public QWidget {
public:
    static constexpr int kColumnMaxWidth = 560;

    // start: load preferences, ring and profile at once (tests may hold it back).
    DskSettingsPage(QString group, DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker,
                    bool preferCommandKey, WinPictureLoader loader = {}, QWidget *parent = nullptr, bool start = true);
    ~DskSettingsPage() override;

    void setInputs(QString group, DskSettingsBoard board);
    DskSettingsPageState &state() const { return *state_; }

private:
    void render();
    QWidget *section();

    DskSettingsPageState *state_;
    bool preferCommandKey_;
    WinPictureLoader loader_;
    QScrollArea *scroll_;
    QPointer<QWidget> body_;
    // Outside the widget tree: replaced bodies wait here for their deferred deletion, and go
    // with the page when no event loop runs again.
    std::unique_ptr<QWidget> retired_ = std::make_unique<QWidget>();
};

} // namespace orvane
