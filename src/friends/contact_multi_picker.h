#pragma once

#include "friends/contact_multi_picker_state.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;

namespace orvane {

class FriendPickerModel;
class FriendFaces;

// A block another page embeds to let the user tick several friends: a title, a filter and a
// list 280 high with a check box per friend. The embedding page owns the selection: each toggle
// goes to its change callback, and the page hands the new selection back with setSelected().
class ContactMultiPicker final : public QWidget
{
public:
    static constexpr int kListHeight = 280;
    static constexpr int kLoadingHeight = 56;
    static constexpr int kEmptyHeight = 112;

    ContactMultiPicker(ContactMultiPickerArgs args, OvixTheme theme = ovixSnowTheme(), QPointer<FriendFaces> faces = {},
                       QWidget *parent = nullptr);
    ~ContactMultiPicker() override;

    void setSelected(const QStringList &selected) { state_->setSelected(selected); }
    void setPickerEnabled(bool enabled) { state_->setEnabled(enabled); }

    ContactMultiPickerState *state() const { return state_; }
    FriendPickerModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLineEdit *filterField() const { return filter_; }

private:
    void render();

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    ContactMultiPickerState *state_;
    QLineEdit *filter_;
    QWidget *loading_;
    QWidget *failed_;
    QLabel *failedText_;
    QListView *list_;
    FriendPickerModel *model_;
    QLabel *empty_;
};

} // namespace orvane
