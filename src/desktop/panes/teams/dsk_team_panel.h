#pragma once

#include "desktop/panes/teams/dsk_team_panel_state.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace orvane {

class DskFilterDropdown;
class DskSwitch;
class DskTeamPanelLink;

// The team-management column beside an open team conversation, 300 wide, dark: title bar,
// the scrolling sections and the foot. Renders its state; the shell hands it new inputs on
// every rebuild, and the filter text, busy flags and errors survive them.
class DskTeamPanel final : public QWidget
{
public:
    static constexpr int kWidth = 300;
    static constexpr int kTitleHeight = 48;

    // Without questions, the panel asks through its own dialogs.
    explicit DskTeamPanel(DskTeamPanelInputs inputs, std::optional<DskTeamPanelAsk> ask = std::nullopt,
                          QWidget *parent = nullptr);

    void setInputs(DskTeamPanelInputs inputs);
    DskTeamPanelState &state() const { return *state_; }
    DskFilterDropdown *filter() const { return filter_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DskTeamPanelAsk dialogs();
    void render();
    void retire(QWidget *widget);

    DskTeamPanelState *state_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *column_;
    DskFilterDropdown *filter_;
    QList<DskPerson> filterMembers_; // the filter's options, by index
    QWidget *foot_;
    DskSwitch *muteSwitch_;
    DskTeamPanelLink *ownerSend_;
    QList<QWidget *> shown_; // the body's widgets of the last render, the filter aside
    QWidget *retired_;       // hidden holder of replaced widgets until their deferred deletion
};

} // namespace orvane
