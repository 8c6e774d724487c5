#pragma once

#include "friends/forward_target_picker_state.h"
#include "friends/friend_page_kit.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

namespace orvane {

class ForwardPickerModel;
class NimSdk;
struct FriendScreens;

// The page on which the user chooses one friend or joined team, with a search over both. It
// closes with the chosen ForwardTarget on "确定", or with nothing when the user goes back. It
// loads once when built and again only on "重试".
class ForwardTargetPickerPage final : public OvixScaffold
{
public:
    ForwardTargetPickerPage(ForwardPickerArgs args, OvixTheme theme = ovixSnowTheme(), QPointer<FriendFaces> faces = {},
                            QWidget *parent = nullptr);
    ~ForwardTargetPickerPage() override;

    ForwardTargetPickerState *state() const { return state_; }
    ForwardPickerModel *model() const { return model_; }
    QListView *list() const { return body_.list; }
    QLineEdit *searchField() const { return body_.search; }
    OvixButton *confirmButton() const { return confirm_; }
    OvixButton *retryButton() const { return body_.retry; }

    // A click on the row with that key, as the list forwards it.
    void clickRow(const QString &key);

private:
    void render();
    void confirm();

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    ForwardTargetPickerState *state_;
    FriendPageBar *bar_;
    OvixButton *confirm_;
    FriendSearchBody body_;
    ForwardPickerModel *model_;
    bool closing_ = false;
};

// Pushes the picker (friends and teams) over the screen of `from` and gives the chosen target,
// or none when the user left without confirming. `sdk` outlives the picker.
QCoro::Task<std::optional<ForwardTarget>> pickForwardTarget(const FriendScreens &screens, QWidget *from, NimSdk *sdk,
                                                            std::optional<QString> excludeAccid = std::nullopt,
                                                            std::optional<QString> excludeTeamId = std::nullopt);

} // namespace orvane
