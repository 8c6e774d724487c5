#pragma once

#include "people/friend_profile_inputs.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvane {

class ChatSettingsPage;
class DskSwitch;
class FriendMenuButton;
class FriendPageBar;
class FriendProfileState;
class FriendTapRow;
class HiddenConversationController;
class NimReadPort;
class OvixButton;
class ProfileStarButton;

// The profile of one person as the signed-in user sees it, also the preview of a shared
// contact card: identity, and for a friend the remark, tags, card recommendation, the chat
// settings of the one-to-one conversation and "发送消息"; for a stranger "添加好友". Renders its
// FriendProfileState; the blocks are built once and shown or hidden, so the embedded chat
// settings keep their running changes across renders.
class FriendProfilePage final : public OvixScaffold
{
public:
    explicit FriendProfilePage(FriendProfileInputs inputs, QWidget *parent = nullptr);
    ~FriendProfilePage() override;

    FriendProfileState &state() const { return *state_; }
    // The embedded chat settings; none until the conversation and a read port are known.
    ChatSettingsPage *chatSettings() const;
    // The read port the chat block uses (the inputs', else the read model's).
    std::shared_ptr<NimReadPort> readPort() const;

    // The actions behind the controls, for the controls and for tests.
    QCoro::Task<void> openMore();
    QCoro::Task<void> editRemark();
    QCoro::Task<void> editTags();
    QCoro::Task<void> recommend();
    QCoro::Task<void> addFriend();
    QCoro::Task<void> sendMessage();
    QCoro::Task<void> setHidden(bool hidden);
    QCoro::Task<void> clearHistory();

private:
    void buildBody();
    void render();
    void renderIdentity();
    void renderTags();
    void renderChatBlock();
    void subscribe();
    void reloadOnEvent();
    QCoro::Task<void> discoverConversation();
    QCoro::Task<void> confirmBlock();
    QCoro::Task<void> confirmDelete();
    void watchConsent(const QString &accid, const QString &shownName);
    void snack(const QString &text);
    HiddenConversationController *hiddenController() const;
    std::optional<QString> hiddenKey() const;
    ChatClearServices clearServices() const;

    FriendProfileInputs inputs_;
    FriendProfileState *state_;
    FriendPageBar *bar_;
    QWidget *actions_;
    ProfileStarButton *star_;
    FriendMenuButton *more_;
    QStackedLayout *stack_;
    QWidget *loading_;
    QScrollArea *scroll_;
    // Identity.
    QBoxLayout *avatarSlot_;
    QWidget *avatar_ = nullptr;
    QString avatarShown_; // name and address the avatar was made from
    QLabel *name_;
    QLabel *gender_;
    QLabel *account_;
    QLabel *sign_;
    QLabel *self_;
    QLabel *missing_;
    QLabel *source_;
    // Relation.
    QWidget *relation_;
    FriendTapRow *remarkRow_;
    QLabel *remarkValue_;
    FriendTapRow *tagsRow_;
    QLabel *tagsValue_;
    QWidget *tagChips_;
    QList<qint64> chipIds_;
    FriendTapRow *shareRow_;
    // Chat.
    QWidget *chat_;
    QVBoxLayout *chatColumn_;
    QPointer<ChatSettingsPage> settings_;
    QWidget *sessionRows_;
    DskSwitch *hide_;
    QWidget *sessionDivider_;
    FriendTapRow *clearRow_;
    // Send and add.
    FriendTapRow *sendRow_;
    QWidget *sendGap_;
    QWidget *bottom_;
    OvixButton *add_;
    OvixButton *waiting_;

    bool clearing_ = false;
    bool hideBusy_ = false;
    bool opening_ = false; // "发送消息" waits for its conversation
    QList<QMetaObject::Connection> subscriptions_;
    QMetaObject::Connection hiddenChanges_;
};

} // namespace orvane
