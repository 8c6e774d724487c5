#pragma once

#include "chat/chat_alert_store.h"
#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "im/read/read_sync.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NimReadPort;
class StickTopStore;

// What the settings of one conversation borrow from their host.
struct ChatSettingsParams
{
    SessionInfo session;
    ConversationSummary conversation;
    // None: mute and the IM stick-top cannot reach the IM service.
    std::shared_ptr<NimReadPort> readPort;
    // The read model reads the SDK's local database: the stick-top goes to its local service.
    bool localSource = false;
    // None: an in-memory store of the page's own.
    std::shared_ptr<StickTopStore> stickTops;
    // A change the host's list follows: stick-top, muted (each only when it changed).
    std::function<void(std::optional<bool> stickTop, std::optional<bool> muted)> onChanged;
    // The profile pages' order of rows (banner, stick, sound, mute) rather than the chat's own.
    bool profileLayout = false;
    // Finds the conversation's IM id for the stick-top; none: only the row's own id.
    NimConversationIdLookup nimIds;
    // None: the process-wide store.
    ChatAlertStore *alerts = nullptr;
};

// The switches of one conversation: do-not-disturb, stick on top and the two alert switches.
// Each change shows at once; mute and stick-top keep the user from starting a second change
// while the first runs.
class ChatSettingsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNoPeerText = QStringLiteral("缺少对端账号，无法设置免打扰");
    static inline const QString kMuteFailedText = QStringLiteral("免打扰没有改成");
    static inline const QString kStickImFailedLog = QStringLiteral("云信置顶失败，已保留本地置顶");

    explicit ChatSettingsState(ChatSettingsParams params, QObject *parent = nullptr);
    ~ChatSettingsState() override;

    const ChatSettingsParams &params() const { return params_; }
    bool muted() const { return muted_; }
    bool stick() const { return stick_; }
    const ChatAlertPrefs &alerts() const { return alerts_; }
    bool muteBusy() const { return muteBusy_; }
    bool stickBusy() const { return stickBusy_; }
    bool loaded() const { return loaded_; }

    QCoro::Task<void> load();
    QCoro::Task<void> setMute(bool value);
    QCoro::Task<void> setStick(bool value);
    QCoro::Task<void> setAlert(std::optional<bool> sound, std::optional<bool> banner);
    // A mute made elsewhere for this conversation (hiding mutes it) shows here too, unless a
    // change of this page's own is running.
    void followMuted(bool muted);

    // The IM type of the conversation: its parsed id's, else 2 for a team and 1 otherwise.
    static int nimTypeCode(const ConversationSummary &conversation);
    // The team id of a team conversation, else the peer's account id; empty when unknown.
    static QString peerId(const ConversationSummary &conversation);

Q_SIGNALS:
    void changed();
    void toast(const QString &text);

private:
    ChatAlertStore &alertStore() const;

    ChatSettingsParams params_;
    bool muted_ = false;
    bool stick_ = false;
    ChatAlertPrefs alerts_;
    bool muteBusy_ = false;
    bool stickBusy_ = false;
    bool loaded_ = false;
};

} // namespace orvane
