#pragma once

#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/shell/dsk_card_actions.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class OvixButton;

// The person card ("朋友信息"): renders its state and forwards input. Closes through onClose
// on the stage, else by closing the dialog that holds it.
class DskPersonCardView final : public DskCardPage
{
public:
    DskPersonCardView(DskPersonCardState *state, std::function<void()> onClose, QWidget *parent = nullptr);

    DskPersonCardState *state() const { return state_; }

private:
    void render();
    void editRemark();
    void editTags();
    void share();
    void clear();
    void message();

    QPointer<DskPersonCardState> state_;
    std::function<void()> onClose_;
    OvixButton *message_;
};

// The person card page for the stage (key "dsk-person-card", white). `state` keeps the card
// across the stage's rebuilds and stays its owner's; Esc and the back button run onClose.
QWidget *dskPersonCardPane(DskPersonCardState *state, std::function<void()> onClose);

// The person a message sender's card shows: the name, or the account id when it is blank.
DskPerson dskChatSenderPerson(const QString &accid, const QString &name, const std::optional<QString> &avatarUrl);

// The person card as a dialog over the anchor's window; completes when it closes.
QCoro::Task<void> showDskPersonCard(QWidget *anchor, DskPerson person, DskPersonCardActions actions);

} // namespace orvane
