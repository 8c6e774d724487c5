#pragma once

#include "desktop/panes/contacts/dsk_new_friends_controller.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvane {

class DskNewFriendsDrawer;

// The stage pane "新的朋友": the incoming friend requests newest first, each with its state;
// a click opens the request's card. It loads when made and after each decision and hands
// the pending ids to the shell after each load.
class DskNewFriendsPane final : public QWidget
{
public:
    static constexpr int kTitleHeight = 56;
    static constexpr int kRowHeight = 64;

    // load: start the first load at once (tests may hold it back).
    explicit DskNewFriendsPane(DskNewFriendsInputs inputs, QWidget *parent = nullptr, bool load = true);

    DskNewFriendsController *controller() const { return controller_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QWidget *buildBody();

    DskNewFriendsController *controller_;
    QVBoxLayout *column_;
    QPointer<QWidget> body_;
    QPointer<DskNewFriendsDrawer> drawer_;
};

} // namespace orvane
