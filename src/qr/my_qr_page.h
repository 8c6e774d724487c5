#pragma once

#include "friends/friend_screens.h"
#include "teams/qr_save_slot.h"
#include "ui/theme/ovix_scaffold.h"

#include <optional>

class QLabel;

namespace orvane {

class QrCodeCard;

struct MyQrInputs
{
    FriendScreens screens;
    QString accid;
    QString name;
    std::optional<QString> accountLine;
    // saveQrPng (the Pictures folder) when none.
    QrAlbumSave save;
};

// "我的二维码": the user's add-friend code on a white card with their name, their account line
// when there is one, and "扫一扫上面的二维码，加我为好友"; "保存到相册" saves the card.
class MyQrPage final : public OvixScaffold
{
public:
    static constexpr int kCodeSide = 240;

    explicit MyQrPage(MyQrInputs inputs, QWidget *parent = nullptr);

    // The code's text: the add-friend address of the account id, unchanged.
    QString data() const;
    QrSaveSlot *saveSlot() const { return slot_; }
    QWidget *card() const { return card_; }

private:
    QWidget *buildCard();

    MyQrInputs inputs_;
    QWidget *card_ = nullptr;
    QrSaveSlot *slot_ = nullptr;
};

// Pushes the user's card (the session's account) over the screen that holds `from`.
void openMyQrPage(const FriendScreens &screens, QWidget *from, const QString &name,
                  const std::optional<QString> &accountLine);

} // namespace orvane
