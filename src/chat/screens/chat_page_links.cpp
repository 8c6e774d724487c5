#include "chat/screens/chat_page.h"

#include "chat/screens/chat_page_state.h"

#include <QKeyEvent>

namespace orvane {

namespace {

// Esc on a pushed chat: a selection ends first, then the chat goes back to where it came from.
class ChatEscapeGoesBack final : public QObject
{
public:
    ChatEscapeGoesBack(ChatPage *page, std::function<void(QWidget *)> back)
        : QObject(page), page_(page), back_(std::move(back))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != page_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // The page ends a selection on the override that comes before the press: that
            // press was spent on the selection and must not also leave the chat.
            pressEndsSelection_ = page_->state().selecting();
            return false;
        }
        const bool spent = pressEndsSelection_ || page_->state().selecting();
        pressEndsSelection_ = false;
        if (spent) {
            if (page_->state().selecting())
                page_->state().exitSelect();
        } else if (back_) {
            back_(page_);
        }
        return true;
    }

private:
    ChatPage *page_;
    std::function<void(QWidget *)> back_;
    bool pressEndsSelection_ = false;
};

QCoro::Task<void> showTeamFromChat(QPointer<ChatPage> page, ChatFaceLinks links, ChatTeamOpening opening)
{
    if (!page || !links.openTeam)
        co_return;
    const std::optional<TeamExitKind> exit = co_await links.openTeam(page, std::move(opening));
    // What the user did there (left, say) reaches the chat only while it is still open.
    if (page)
        page->state().teamCardClosed(exit);
}

} // namespace

void ChatPage::useFaceLinks(ChatFaceLinks links, bool pushed)
{
    links_ = std::move(links);
    const ChatPageParams &params = state_->params();
    const ConversationSummary conversation = params.conversation;
    const QString ownTeam =
        conversation.peer.isTeam() ? conversation.peer.teamId.value_or(QString()).trimmed() : QString();
    // The chat's settings changed on a profile it opened: reported as its own settings are.
    std::function<void(bool, bool)> flags;
    if (auto report = params.onSessionFlags) {
        const QString nimId = conversation.nimConversationId.value_or(QString());
        flags = [report, nimId](bool muted, bool stickTop) { report(nimId, muted, stickTop); };
    }
    if (auto open = links_.openPerson) {
        connect(state_, &ChatPageState::openPeerProfile, this, [this, open, conversation, flags](const QString &accid) {
            const PeerInfo &peer = conversation.peer;
            open(this, ChatPersonOpening{accid, peer.nickname.value_or(QString()), peer.avatarUrl.value_or(QString()),
                                         QString(), false, conversation, flags});
        });
    }
    if (links_.openTeam) {
        connect(state_, &ChatPageState::openTeamCard, this, [this, conversation, ownTeam, flags](const QString &id) {
            ChatTeamOpening team;
            team.teamId = id.trimmed();
            // Only the chat's own team brings this chat and its settings along.
            if (!ownTeam.isEmpty() && team.teamId == ownTeam) {
                team.conversation = conversation;
                team.onFlagsChanged = flags;
            }
            showTeamFromChat(this, links_, std::move(team));
        });
    }
    if (auto join = links_.showJoinSheet) {
        connect(state_, &ChatPageState::joinTeamCard, this, [this, join](const TeamLookup &lookup) { join(this, lookup); });
    }
    if (pushed)
        installEventFilter(new ChatEscapeGoesBack(this, links_.back));
}

} // namespace orvane
