#pragma once

#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/shell/dsk_card_actions.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QLabel;

namespace orvane {


// The members of a team card in cells 88 wide: face, name and role tag; 20 between cells,
// 12 between rows. Each cell is keyed `prefix` + "-" + account id.
class DskTeamCardGrid final : public QWidget
{
public:
    static constexpr int kCellWidth = 88;
    static constexpr int kCellHeight = 74;
    static constexpr int kGapX = 20;
    static constexpr int kGapY = 12;

    DskTeamCardGrid(const QList<DskPerson> &members, const QString &prefix, QWidget *parent = nullptr);

    // Cells in one row at that width (at least one).
    static int columnsIn(int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QWidget *> cells_;
};

// The team card ("聊天信息(N)"): renders its state and forwards input.
class DskTeamCardView final : public DskCardPage
{
public:
    DskTeamCardView(DskTeamCardState *state, std::function<void()> onClose, QWidget *parent = nullptr);

    DskTeamCardState *state() const { return state_; }

private:
    void render();
    void editProfile();
    void manage();
    void clear();
    void message();
    void openProfile();

    QPointer<DskTeamCardState> state_;
    std::function<void()> onClose_;
    QLabel *title_;
};

// The team card page for the stage (key "dsk-team-card", white). `state` keeps the card across
// the stage's rebuilds and stays its owner's; Esc and the back button run onClose.
QWidget *dskTeamCardPane(DskTeamCardState *state, std::function<void()> onClose);

// The team card as a dialog over the anchor's window, without header faces; completes when it
// closes.
QCoro::Task<void> showDskTeamCard(QWidget *anchor, DskTeamCardActions actions);

} // namespace orvane
