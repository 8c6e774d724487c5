#pragma once

#include "ui/theme/ovix_theme.h"
#include "chat/screens/chat_face_links.h"
#include "chat/screens/chat_page_params.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;

namespace orvane {

class AppBarScrollToTopLeading;
class ChatComposerArea;
class ChatFileCacheBackend;
class ChatMediaRows;
struct ChatRunServices;
class ChatPinBar;
class ChatSelectActions;
class ChatSelectBar;
enum class ChatBatchKind;
class ChatPageState;
class ChatRowDelegate;
class ChatRowModel;
class OvixLoading;
class TeamShareAvatars;

// The screen of one conversation: renders its ChatPageState (loading, error with retry,
// the sync banner, the message list or "还没有消息" when it has none) and forwards scrolling and the application's state.
class ChatPage : public QWidget
{
    Q_OBJECT
public:
    ChatPage(ChatPageParams params, OvixTheme theme, ChatPageServices services = {}, QWidget *parent = nullptr);
    ~ChatPage() override;

    ChatPageState &state() const { return *state_; }
    // Starts the page (the state's initState); done once, when the page is first shown.
    void start();

    QListView *list() const { return list_; }
    // The full-page header's leading slots (back, jump to the latest); none on the desktop stage.
    AppBarScrollToTopLeading *headerLeading() const { return leading_; }
    // The painted rows of the list and the delegate that lays them out and hit-tests them.
    ChatRowModel *rows() const { return rows_; }
    // Where the rows' sender pictures come from; the image bodies keep their own.
    void setAvatarPictures(std::function<std::optional<QPixmap>(const QString &url)> avatars);
    // The links of the face that opened the page: the title and "···" open the peer's or the
    // team's profile, shared team cards the team or its join sheet; a pushed page also goes
    // back on Esc once any selection has ended. Set once, before the page is shown.
    void useFaceLinks(ChatFaceLinks links, bool pushed);
    const ChatFaceLinks &faceLinks() const { return links_; }
    // Whether avatar pictures were handed in (else faces are their letters).
    bool showsPictures() const { return showsPictures_; }
    // The window's foreground the page marks reads by; none: the application's state alone.
    AppVisibility *foreground() const;
    // The composer area: the desktop composer on the shell's page, else the phone composer.
    ChatComposerArea *composerArea() const { return composer_; }
    ChatRowDelegate *rowDelegate() const { return delegate_; }
    // The open announcement dialog, if any.
    QWidget *announcementDialog() const;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QCoro::Task<void> openPins();
    void onScrollValue(int value);
    void onScrollRange(int min, int max);
    void animateToNewest();
    void reveal(const QString &rowKey, double alignment);
    QWidget *buildHeader();
    // The header's leading slots over the list: the back control and the jump to the latest.
    void buildHeaderLeading();
    void setLatestShowing(bool showing);
    void elideTitle();
    void promptAnnouncement(const QString &teamId, const QString &hash, const QString &text);
    // Runs a batch action of the pick; a failure that escapes it is logged and shown.
    QCoro::Task<void> runBatch(ChatBatchKind kind);

    OvixTheme theme_;
    ChatPageState *state_ = nullptr;
    QWidget *header_ = nullptr;
    QPushButton *title_ = nullptr;
    QPushButton *settings_ = nullptr;
    AppBarScrollToTopLeading *leading_ = nullptr;
    // Whether the header keeps room for the jump to the latest, as the button last reported.
    bool latestShowing_ = false;
    QPointer<QWidget> announcement_;
    QLabel *banner_ = nullptr;
    QLabel *hint_ = nullptr;
    ChatPinBar *pinBar_ = nullptr;
    ChatSelectBar *selectBar_ = nullptr;
    ChatSelectActions *selectActions_ = nullptr;
    ChatComposerArea *composer_ = nullptr;
    // The image and file bodies of the list, over the caches of the run: a download the
    // page started may still be running when the page goes.
    std::shared_ptr<ChatRunServices> run_;
    ChatFaceLinks links_;
    QPointer<AppVisibility> foreground_;
    bool showsPictures_ = false;
    std::unique_ptr<ChatFileCacheBackend> fileBackend_;
    ChatMediaRows *mediaRows_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    OvixLoading *loadingView_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *emptyView_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    QListView *list_ = nullptr;
    ChatRowModel *rows_ = nullptr;
    ChatRowDelegate *delegate_ = nullptr;
    TeamShareAvatars *teamAvatars_ = nullptr;
    QPointer<QVariantAnimation> follow_;
    // Pixels between the view and the newest end, kept when older rows arrive above.
    int offsetFromNewest_ = 0;
    // The row count at the last range change: a range that changes with no row added or
    // removed is a row that grew or shrank in place.
    int rowsAtRange_ = -1;
    bool keepOffset_ = false;
    bool started_ = false;
};

} // namespace orvane
