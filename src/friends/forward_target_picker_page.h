#pragma once

#include "friends/forward_target_picker_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;

namespace orvane {

class FriendFaces;
class FriendPageBar;
class ForwardPickerModel;
class NimSdk;
class OvixButton;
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
    QListView *list() const { return list_; }
    QLineEdit *searchField() const { return search_; }
    OvixButton *confirmButton() const { return confirm_; }
    OvixButton *retryButton() const { return retry_; }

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
    QLineEdit *search_;
    QStackedLayout *body_;
    QWidget *loading_;
    QWidget *failed_;
    QLabel *failedText_;
    OvixButton *retry_;
    QListView *list_;
    ForwardPickerModel *model_;
    QLabel *empty_;
    bool closing_ = false;
};

// Pushes the picker (friends and teams) over the screen of `from` and gives the chosen target,
// or none when the user left without confirming. `sdk` outlives the picker.
QCoro::Task<std::optional<ForwardTarget>> pickForwardTarget(const FriendScreens &screens, QWidget *from, NimSdk *sdk,
                                                            std::optional<QString> excludeAccid = std::nullopt,
                                                            std::optional<QString> excludeTeamId = std::nullopt);

} // namespace orvane
