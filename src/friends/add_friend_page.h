#pragma once

#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace orvane {

class AddFriendState;
class FriendTapRow;
class OvixAvatar;
class OvixButton;
class QrCodeCard;

// "添加朋友/群": one box finds a team by its number or a person by account; a found team can be
// applied for here, a found person opens through the screens' opener. Below, the user's own
// add-friend card with its QR code. It loads the own profile when it is built.
class AddFriendPage final : public OvixScaffold
{
public:
    explicit AddFriendPage(FriendScreens screens, QWidget *parent = nullptr);
    ~AddFriendPage() override;

    AddFriendState *state() const { return state_; }

private:
    QWidget *buildSearchRow();
    QWidget *buildTeamCard();
    QWidget *buildRadarRow();
    QWidget *buildOwnCard();
    void render();
    void renderTeam();
    void renderOwnCard();

    FriendScreens screens_;
    AddFriendState *state_;
    QLineEdit *query_ = nullptr;
    OvixButton *go_ = nullptr;
    QLabel *hint_ = nullptr;
    QWidget *loading_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *guide_ = nullptr;
    QWidget *teamCard_ = nullptr;
    QHBoxLayout *teamHead_ = nullptr;
    QPointer<OvixAvatar> teamAvatar_;
    QString teamAvatarFor_; // the name and icon the team avatar was made for
    QLabel *teamName_ = nullptr;
    QLabel *teamCount_ = nullptr;
    QLineEdit *message_ = nullptr;
    OvixButton *apply_ = nullptr;
    FriendTapRow *radar_ = nullptr;
    QWidget *ownCard_ = nullptr;
    QHBoxLayout *ownHead_ = nullptr;
    QPointer<OvixAvatar> ownAvatar_;
    QString ownAvatarFor_;
    QLabel *ownName_ = nullptr;
    QLabel *ownAccount_ = nullptr;
    QrCodeCard *qr_ = nullptr;
};

} // namespace orvane
