#pragma once

#include "friends/friend_page_kit.h"
#include "friends/friend_picker_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>

namespace orvane {

class FriendPickerModel;

// The friend picker page: a search over the user's friends, single pick (a click closes the
// page with that friend) or multi pick (tick friends, then "确定"). It closes with a
// QList<FriendInfo>, or with nothing when the user goes back. It loads once when built and
// again only on "重试".
class FriendPickerPage final : public OvixScaffold
{
public:
    FriendPickerPage(FriendPickerArgs args, OvixTheme theme = ovixSnowTheme(), QPointer<FriendFaces> faces = {},
                     QWidget *parent = nullptr);
    ~FriendPickerPage() override;

    FriendPickerState *state() const { return state_; }
    FriendPickerModel *model() const { return model_; }
    QListView *list() const { return body_.list; }
    QLineEdit *searchField() const { return body_.search; }
    OvixButton *confirmButton() const { return confirm_; }

    // A click on the row of that account, as the list forwards it.
    void clickFriend(const QString &accid);

private:
    void render();
    void confirm();

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    FriendPickerState *state_;
    FriendPageBar *bar_;
    OvixButton *confirm_ = nullptr;
    FriendSearchBody body_;
    FriendPickerModel *model_;
    bool closing_ = false;
};

} // namespace orvane
