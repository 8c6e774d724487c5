#pragma once

#include "favorites/list/favorites_list_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <functional>

class QListView;
class QStackedLayout;

namespace orvane {

class FavoriteCreateButton;
class NimStorageService;
class FavoriteFilterChipButton;
class FavoriteListModel;
class FriendFailedPane;
class FriendPageBar;
class OvixButton;

// What the list opens through its host. None of them may be a coroutine lambda: its captures
// would dangle while the opened page is up.
struct FavoritesPageSeams
{
    // Opens the create page over `from`: true when a favourite was made, so the list reloads.
    // None: the library's create page on the window's page stack.
    std::function<QCoro::Task<bool>(QWidget *from)> openCreate;
    // Opens the detail page of `item` over `from`: true when the list must reload. None: the
    // library's detail page on the window's page stack.
    std::function<QCoro::Task<bool>(QWidget *from, FavoriteItem item)> openDetail;
    // The forward target picker over `from`; none when the user left it.
    std::function<QCoro::Task<std::optional<ForwardTarget>>(QWidget *from)> pickTarget;
    // Forwards one favourite with its own choice of target (true: sent, false: cancelled).
    // None: the picker above, then the same send as a batch.
    std::function<QCoro::Task<bool>(QWidget *from, FavoriteItem item)> forwardItem;
    // The signed-in IM SDK's storage, which alone fetches the pictures and files at its own
    // addresses; none leaves them to the allow rule of public downloads.
    QPointer<NimStorageService> storage;
};

// "我的收藏": the user's favourites, filtered by kind, paged by cursor as the end of the list
// comes within reach, opened one by one, forwarded one by one or several at once. F5 and the
// refresh button load the first page anew.
class FavoritesPage final : public OvixScaffold
{
public:
    FavoritesPage(std::shared_ptr<CoreClient> client, SessionInfo session, FavoritesPageSeams seams = {},
                  OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~FavoritesPage() override;

    FavoritesListState *state() const { return state_; }
    FavoriteListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    // Where the row of the favourite lies in the list's viewport (empty when not loaded).
    QRect rowRect(qint64 id) const;

    QCoro::Task<void> openCreate();
    QCoro::Task<void> openDetail(FavoriteItem item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderBar();
    void renderSelection();
    void checkPaging();
    void rowClicked(const QPoint &at);
    void rowMenu(const QPoint &at);
    FavoritesListPorts ports(std::shared_ptr<CoreClient> client, SessionInfo session);

    OvixTheme theme_;
    FavoritesPageSeams seams_;
    FavoritesListState *state_;
    FavoriteListModel *model_;
    FriendPageBar *bar_;
    OvixButton *selectEnter_;
    OvixButton *selectAll_;
    OvixButton *selectExit_;
    OvixButton *refresh_;
    QList<FavoriteFilterChipButton *> chips_;
    QStackedLayout *stack_;
    QWidget *skeleton_;
    FriendFailedPane *failed_;
    QWidget *empty_;
    QListView *list_;
    QWidget *forwardBar_;
    OvixButton *forward_;
};

} // namespace orvane
