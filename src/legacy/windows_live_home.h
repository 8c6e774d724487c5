#pragma once

#include "core/base/time_source.h"
#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "core/records/profile_records.h"
#include "chat_open/chat_page_kit.h"
#include "friends/friend_screens.h"
#include "im/read/conversation_activity.h"
#include "legacy/win_live_rows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class AppVisibility;
class AccountTextStore;
class HiddenAccountBinding;
class HiddenConversationController;
class TeamExitLog;
class ChatReadProvider;
class FriendFaces;
class LiveLink;
struct ChatRunServices;
class CoreClient;
class NimSession;
class NimUploader;
class StickTopStore;

inline const QString kWinLiveLoadFailedText = QStringLiteral("会话列表没有加载出来");
inline const QString kWinLiveEmptyText = QStringLiteral("还没有会话");
inline constexpr std::chrono::milliseconds kWinLiveReloadPeriod{8000};

// What the legacy signed-in home is built with. The calls stay safe after the home is gone.
struct WindowsLiveHomeArgs
{
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    std::function<QCoro::Task<void>()> logout;
    std::function<QCoro::Task<void>()> onUnauthorized;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    ChatReadProvider *reads = nullptr;
    std::shared_ptr<StickTopStore> stickTop;
    std::shared_ptr<ChatRunServices> chat;
    bool offline = false;
    // The run's link: the list, the opens and the chat follow its client and offline flag;
    // none: `core` and `offline` as given.
    QPointer<LiveLink> link;
    // People's pictures and the window's foreground for the chat stage.
    QPointer<FriendFaces> faces;
    QPointer<AppVisibility> foreground;
    // The run's hidden conversations and the ledger of teams left: rows of either stay out of
    // the list (hidden ones show when the search finds them). None: every row shows.
    HiddenConversationController *hidden = nullptr;
    TeamExitLog *teamExits = nullptr;
    std::shared_ptr<AccountTextStore> teamExitStore;
    // The contacts pane's plus menu (添加朋友, 单聊, 建群) over the page's own screens; none: no
    // plus action.
    std::function<std::function<void(QWidget *anchor)>(ChatPageKit kit, FriendScreens screens)> plusMenu;
    // How long the list waits for the IM service to sign in before it says the list failed.
    std::chrono::milliseconds imStartWait{45'000};
    // The shell's first pane ("contacts", "me"); the home gives none.
    std::optional<QString> initialPane;
    // The me pane (the phone layout's me page), built into `parent`; none: the shell's own
    // placeholder form.
    std::function<QWidget *(QWidget *parent)> buildMePane;
    // Injected for tests; the system's when none.
    TimerSource *timers = nullptr;
    const Clock *clock = nullptr;
    // Whether an account is an official customer-service account; none: the operator notices'.
    std::function<bool(const QString &accid)> isOfficial;
};

// The state behind the legacy shell in live mode: the conversation list with every friend who
// has no conversation yet, reloaded every 8 seconds; the opened conversation; the own profile.
// Plain rules and calls, no widgets: the page renders what it announces.
class WindowsLiveHome final : public QObject
{
    Q_OBJECT

public:
    explicit WindowsLiveHome(WindowsLiveHomeArgs args, QObject *parent = nullptr);
    ~WindowsLiveHome() override;

    // Subscribes, loads the list and the profile, and starts the reloads; once.
    void start();

    const WindowsLiveHomeArgs &args() const { return args_; }
    const QList<ConversationSummary> &rows() const { return rows_; }
    const QList<WinThreadView> &views() const { return views_; }
    const std::optional<QString> &selectedKey() const { return selectedKey_; }
    const std::optional<ConversationSummary> &opened() const { return opened_; }
    bool loading() const { return loading_ && rows_.isEmpty(); }
    QString emptyText() const { return errorText_.value_or(kWinLiveEmptyText); }
    QString ownName() const;
    std::optional<QString> ownAvatarUrl() const;
    bool busy() const { return busy_; }
    // The link the chat stage follows: the run's, or this home's relay of its inputs.
    LiveLink *link() const;
    bool offline() const;

    QCoro::Task<void> load(bool initial);
    // The shell's open callback.
    QCoro::Task<void> open(QString key);
    // Selects and opens a conversation found elsewhere (a tapped notification), listing it
    // first when the list does not have it yet.
    QCoro::Task<void> openConversation(ConversationSummary row);
    void onActivity(const ConversationActivity &activity);
    void onFlags(const QString &conversationId, std::optional<bool> muted, std::optional<bool> stickTop);

Q_SIGNALS:
    // The list rows, the selection, the profile or the loading state changed.
    void changed();
    // Another conversation opened (its peer key changed): the chat stage is built afresh.
    void openedChanged();
    // A load of the list from the servers ended with these rows.
    void listLoaded();

private:
    QCoro::Task<QList<ConversationSummary>> readConversations(WindowsLiveHomeArgs args);
    QCoro::Task<void> loadMe();
    void setRows(QList<ConversationSummary> rows);
    void followLink();
    void bindAccountServices();
    void listenImReadiness();
    bool waitsForIm(const std::exception_ptr &failure) const;
    // Whether the row stays out of the list: a team left, or (outside a search) a hidden row.
    bool retired(const ConversationSummary &row) const;
    void refreshViews();
    std::optional<QString> face(const std::optional<QString> &path) const;

    WindowsLiveHomeArgs args_;
    TimerSource &timers_;
    const Clock &clock_;
    QList<ConversationSummary> rows_;
    QList<WinThreadView> views_;
    std::optional<QString> selectedKey_;
    std::optional<ConversationSummary> opened_;
    std::optional<ProfileInfo> profile_;
    bool loading_ = true;
    std::optional<QString> errorText_;
    bool busy_ = false;
    bool started_ = false;
    bool imReadyWhileBusy_ = false;
    std::unique_ptr<Timer> reloadTimer_;
    LiveLink *relay_ = nullptr;
    HiddenAccountBinding *hidden_ = nullptr;
    Instant startedAt_ = 0;
};

} // namespace orvane
