#pragma once

#include "core/base/time_source.h"
#include "core/records/conversation_summary.h"
#include "core/records/team_profile.h"
#include "im/hidden/hidden_keys.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class HiddenConversationStore;
class HiddenRecordsClient;
class WriteChain;

inline const QString kHiddenMuteUnboundText = QStringLiteral("mute unbound");

// The signed-in account's hidden conversations: the key set and its storage mode, kept in the
// store and, in cloud mode, on the product server. Hides, unhides, reconciles and mode switches
// run one after another, so none of them overwrites the set another has just set; each works
// for the account that was attached when it was asked for, and whatever arrives after another
// account was attached (or after detach) is dropped. Announces every change through changed().
class HiddenConversationController : public QObject
{
    Q_OBJECT
public:
    // Mutes or unmutes the conversation of a key; fails when that did not happen.
    using MuteHandler = std::function<QCoro::Task<void>(QString key, bool muted)>;
    using OpenHandler = std::function<void(ConversationSummary row)>;

    HiddenConversationController(std::shared_ptr<HiddenConversationStore> store,
                                 std::shared_ptr<HiddenRecordsClient> records, const Clock &clock = systemClock(),
                                 QObject *parent = nullptr);
    ~HiddenConversationController() override;

    // Binds the account: its stored keys and mode, then a reconcile with the server.
    QCoro::Task<void> attach(QString accountId, QString token);
    // Unbinds (sign-out): an empty set in device mode; answers still in flight are dropped.
    void detach();
    // Aligns keys and mode with the server; a missing answer changes nothing.
    QCoro::Task<void> reconcile();
    // False, with nothing changed, when the server did not answer.
    QCoro::Task<bool> setStorageMode(HiddenStorageMode mode);
    // Each answers whether the change holds; a cloud push without an answer is undone.
    QCoro::Task<bool> hideLocal(QString key);
    QCoro::Task<bool> unhideLocal(QString key);

    bool contains(const QString &key) const { return keys_.contains(key); }
    const QSet<QString> &keys() const { return keys_; }
    HiddenStorageMode mode() const { return mode_; }
    const std::optional<QString> &accountId() const { return accountId_; }
    const std::optional<QString> &token() const { return token_; }

    void setRoster(QList<ConversationSummary> rows, QMap<QString, TeamProfile> teamsById);
    const QList<ConversationSummary> &roster() const { return roster_; }
    const QMap<QString, TeamProfile> &teamsById() const { return teamsById_; }
    bool rosterLoaded() const { return rosterLoaded_; }

    // Unhides the keys whose conversations were missing from two loads in a row. Only a list
    // read whole counts (`complete`): a partial or capped list says nothing about what is gone.
    QCoro::Task<void> noteLiveKeys(bool rosterEmpty, QSet<QString> liveKeys, bool complete = true);

    // Runs the bound mute handler; fails with StateError "mute unbound" without one.
    QCoro::Task<void> applyMute(QString key, bool muted);
    // A list binds its handlers while it lives; unbinding a handler that was replaced since
    // leaves the newer one in place.
    quint64 bindMuteHandler(MuteHandler handler);
    void unbindMuteHandler(quint64 ticket);
    quint64 bindOpenHandler(OpenHandler handler);
    void unbindOpenHandler(quint64 ticket);
    bool muteBound() const { return bool(mute_); }
    const OpenHandler &openHandler() const { return open_; }

Q_SIGNALS:
    void changed();

private:
    using Job = std::function<QCoro::Task<bool>(HiddenConversationController &self, quint64 generation)>;
    QCoro::Task<bool> serial(std::function<QCoro::Task<bool>()> job);
    QCoro::Task<bool> queued(Job job);
    static bool gone(const QPointer<HiddenConversationController> &self, quint64 generation);
    QCoro::Task<bool> attachJob(quint64 generation);
    QCoro::Task<bool> reconcileJob(quint64 generation);
    QCoro::Task<bool> modeJob(quint64 generation, HiddenStorageMode mode);
    QCoro::Task<bool> hideJob(quint64 generation, QString key);
    QCoro::Task<bool> unhideJob(quint64 generation, QString key);
    QCoro::Task<bool> pushKey(quint64 generation, QString key, bool hidden);
    QCoro::Task<void> saveKeys();
    QCoro::Task<void> saveMode();
    QCoro::Task<void> saveBoth();
    void setKeys(QSet<QString> keys);

    std::shared_ptr<HiddenConversationStore> store_;
    std::shared_ptr<HiddenRecordsClient> records_;
    const Clock &clock_;
    std::unique_ptr<WriteChain> chain_;
    quint64 generation_ = 0;
    std::optional<QString> accountId_;
    std::optional<QString> token_;
    QSet<QString> keys_;
    HiddenStorageMode mode_ = HiddenStorageMode::device;
    QList<ConversationSummary> roster_;
    QMap<QString, TeamProfile> teamsById_;
    bool rosterLoaded_ = false;
    MuteHandler mute_;
    OpenHandler open_;
    quint64 muteTicket_ = 0;
    quint64 openTicket_ = 0;
    quint64 nextTicket_ = 0;
    std::optional<QSet<QString>> previousLiveKeys_;
    bool pruning_ = false;
};

// Ties a key change to a second action given the new hidden state (the mute): when the action
// fails the key change is undone. Answers whether both held.
using HiddenLinkAction = std::function<QCoro::Task<void>(bool hidden)>;
QCoro::Task<bool> commitHiddenLink(HiddenConversationController *controller, bool hide, QString key,
                                   HiddenLinkAction action);

// Mutes or unmutes the conversation of a hidden key through the controller while it lives;
// fails once it is gone (a link action that must not reach a freed controller).
QCoro::Task<void> applyHiddenMute(QPointer<HiddenConversationController> controller, QString key, bool muted);

// The controller the signed-in home published, or null.
HiddenConversationController *activeHiddenConversationController();
void registerHiddenConversationController(HiddenConversationController *controller);
// Empties the registration when it still holds this controller.
void unregisterHiddenConversationController(HiddenConversationController *controller);

} // namespace orvane
