#pragma once

#include "favorites/detail/favorite_detail_state.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;

namespace orvane {

class FavoriteElidedLine;
class FavoritePictureView;
class FriendFailedPane;
class FriendPageBar;
class FriendPageStack;
class OvixButton;

// One favourite in full with its actions: rename, tags, delete, forward, and for a link copying
// and opening it. It closes with true after a delete; the list reloads whenever it comes back.
class FavoriteDetailPage final : public OvixScaffold
{
public:
    FavoriteDetailPage(FavoriteDetailArgs args, OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~FavoriteDetailPage() override;

    FavoriteDetailState *state() const { return state_; }
    FavoritePictureView *picture() const { return picture_; }

    QCoro::Task<void> rename();
    QCoro::Task<void> editTags();
    QCoro::Task<void> deleteFavorite();
    void copyLink();

private:
    void render();
    QWidget *header(const FavoriteItem &item) const;
    QWidget *bodyContent(const FavoriteItem &item);

    OvixTheme theme_;
    FavoriteDetailState *state_;
    FriendPageBar *bar_;
    FavoriteElidedLine *subtitle_;
    QWidget *actions_;
    FriendPageStack *body_;
    FriendFailedPane *failed_;
    QWidget *bottom_;
    OvixButton *forward_;
    QPointer<FavoritePictureView> picture_;
};

// Pushes the detail page as the screens say (their theme, their push) over the screen of `from`.
// True once it has closed, whichever way: a visit may have renamed, re-tagged or deleted the
// favourite, so the list reloads after every one. False only when there was nowhere to push it.
QCoro::Task<bool> openFavoriteDetail(FriendScreens screens, QWidget *from, FavoriteDetailArgs args);

// The sheet of the rename and tags actions: one field (at most 255 characters) filled with
// `initial`; its text trimmed on "保存", none on "取消" or when dismissed.
QCoro::Task<std::optional<QString>> askFavoriteText(QWidget *anchor, OvixTheme theme, QString title, QString label,
                                                    QString initial, QString keyPrefix);

} // namespace orvane
