#pragma once

#include "teams/team_qr_inputs.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QAbstractButton;
class QLabel;

namespace orvane {

class OvixTeamAvatar;
class QrCodeCard;
class QrSaveSlot;

// The team's join QR code on a white card with the team's avatar and name, the card's
// "保存到相册", and, when the user may share the team card, the share action in the title bar.
// It has no result and no state of its own.
class TeamQrPage final : public OvixScaffold
{
public:
    explicit TeamQrPage(TeamQrInputs inputs, QWidget *parent = nullptr);

    // The code's text: the join address of the team id.
    QString data() const;
    // The name under the avatar: the trimmed name, "群聊" when that is empty.
    QString shownName() const;
    QrSaveSlot *saveSlot() const { return slot_; }
    QWidget *card() const { return card_; }
    // None when sharing is not offered.
    QAbstractButton *shareButton() const { return share_; }

    QCoro::Task<void> share();

private:
    QWidget *buildCard();
    void takePictures();

    TeamQrInputs inputs_;
    QWidget *card_ = nullptr;
    QrCodeCard *code_ = nullptr;
    OvixTeamAvatar *avatar_ = nullptr;
    QrSaveSlot *slot_ = nullptr;
    QAbstractButton *share_ = nullptr;
};

} // namespace orvane
