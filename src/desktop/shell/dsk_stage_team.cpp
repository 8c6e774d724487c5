#include "core/transport/errors.h"
#include "desktop/panes/teams/dsk_team_panel.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The conversation view: the thread head over the lent chat page and, while the team panel
// is open, the panel beside it. Its parts are swapped in place as the shell changes.
class DskConversationPage final : public QWidget
{
public:
    DskConversationPage()
    {
        column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        line = new QHBoxLayout;
        line->setSpacing(0);
        // The stretch of 1 gives the line all the height the head leaves over. The head is
        // inserted at index 0 later, so it ends up above this line.
        column->addLayout(line, 1);
        held = new QWidget(this);
        held->hide();
    }

    // Out of the tree at once, deleted once the event that asked for it has returned.
    void retire(QWidget *widget)
    {
        if (!widget)
            return;
        // The caller does not say which layout holds the widget, so both are asked; removing from
        // a layout that lacks it does nothing.
        column->removeWidget(widget);
        line->removeWidget(widget);
        widget->hide();
        // The holder is hidden, so the widget cannot show up again, and it is still a descendant
        // of the page, which deletes it if the page goes before the deferred delete runs.
        widget->setParent(held);
        widget->deleteLater();
    }

    QVBoxLayout *column;
    QHBoxLayout *line;
    QWidget *held;
    QPointer<QWidget> head;
    // The row the current head was built from, compared by value to decide on a rebuild.
    std::optional<DskListEntry> headRow;
    bool headTeamButton = false;
    QPointer<QWidget> chatBox; // the stand-in while the live home lends no chat page
    QPointer<DskTeamPanel> panel;
    // The teamPanel() generation the current panel was built for; meaningful only while `panel` is
    // set.
    int panelGeneration = -1;
};

// The co_return after the throw makes this a coroutine, so the error is kept in the task and comes
// out where it is awaited, not from the callback itself.
QCoro::Task<void> dskStageTeamGone()
{
    throw StateError(DskShellTeamPanel::kTeamLoadFailed);
    co_return;
}

// Same failure with a list result, because both branches of the conditional in onSpeakWindows need
// one task type.
QCoro::Task<QList<SpeakSpan>> dskStageWindowsGone()
{
    throw StateError(DskShellTeamPanel::kTeamLoadFailed);
    co_return {};
}

// Drops the snapshot so an edit fits a callback that returns nothing. The task is taken by value
// and so lives in this frame while it is awaited; its exceptions pass through.
QCoro::Task<void> dskStageEdited(QCoro::Task<DskTeamSnapshot> edit)
{
    co_await std::move(edit);
}

using DskStageTeamAction = std::function<QCoro::Task<void>()>;

// The panel's inputs, wired to the shell and its team board.
DskTeamPanelInputs dskStagePanelInputs(DskDesktopShellState &state, const DskListEntry &row)
{
    DskShellTeamPanel &panel = state.teamPanel();
    DskTeamPanelInputs inputs;
    inputs.team = panel.snapshot();
    inputs.loading = panel.loading();
    inputs.error = panel.error();
    inputs.muted = state.list().rowMuted(row);
    // Needs `teams` to hold a value, which updateConversation() checks through panelWanted before
    // calling. The callbacks below copy the board's functions and keep no reference to it.
    const DskTeamBoard &board = *state.inputs().teams;
    // The callbacks may run after the shell objects are gone. Those that return a task then fail
    // with the load error; the others do nothing.
    QPointer<DskShellTeamPanel> self(&panel);
    QPointer<DskShellCards> cards(&state.cards());
    DskTeamPanelActions &a = inputs.actions;
    if (auto mute = board.muteConversation)
        a.onMute = [mute](bool muted) { mute(muted); };
    a.onChatBannedMode = [self](int mode) { return self ? self->setChatBannedMode(mode) : dskStageTeamGone(); };
    a.onSpeakWindows = [self](QList<SpeakSpan> windows) {
        return self ? self->saveSpeakWindows(std::move(windows)) : dskStageWindowsGone();
    };
    // saveTeamEdit() takes the name first and the text second; this callback and onRename each
    // fill one and leave the other as nullopt.
    a.onAnnouncement = [self](QString text) {
        return self ? dskStageEdited(self->saveTeamEdit(std::nullopt, std::move(text))) : dskStageTeamGone();
    };
    a.onRename = [self](QString name) {
        return self ? dskStageEdited(self->saveTeamEdit(std::move(name), std::nullopt)) : dskStageTeamGone();
    };
    if (auto send = board.ownerSend)
        a.onOwnerSend = [send] { send(); };
    // Wraps an action so it runs through teamActionThenReload(). The wrapper is callable even when
    // the action is empty, so a function the board lacks arrives there as an empty action.
    const auto thenReload = [self](DskStageTeamAction action) -> DskStageTeamAction {
        return [self, action] { return self ? self->teamActionThenReload(action) : dskStageTeamGone(); };
    };
    // The same wrapping, but through teamActionThenClose(); leaving and dismissing the team take
    // this route.
    const auto thenClose = [self](DskStageTeamAction action) -> DskStageTeamAction {
        return [self, action] { return self ? self->teamActionThenClose(action) : dskStageTeamGone(); };
    };
    a.onAvatar = thenReload(board.changeAvatar);
    a.onInvite = thenReload(board.invite);
    a.onResign = thenReload(board.resignManager);
    a.onLeave = thenClose(board.leaveTeam);
    a.onDismiss = thenClose(board.dismissTeam);
    // Binds the arguments into a call without parameters so that thenReload accepts it. The check
    // on `set` matters: a lambda around an unset function would look callable and throw
    // std::bad_function_call when run. The three member actions below follow the same pattern.
    a.onManager = [thenReload, set = board.setManager](DskPerson person, bool grant) {
        return thenReload(set ? DskStageTeamAction([set, person, grant] { return set(person, grant); })
                              : DskStageTeamAction())();
    };
    a.onRemove = [thenReload, remove = board.removeMember](DskPerson person) {
        return thenReload(remove ? DskStageTeamAction([remove, person] { return remove(person); })
                                 : DskStageTeamAction())();
    };
    a.onMuteMember = [thenReload, mute = board.muteMember](DskPerson person, bool banned) {
        return thenReload(mute ? DskStageTeamAction([mute, person, banned] { return mute(person, banned); })
                               : DskStageTeamAction())();
    };
    a.onTransfer = [thenReload, transfer = board.transferOwner](DskPerson person) {
        return thenReload(transfer ? DskStageTeamAction([transfer, person] { return transfer(person); })
                                   : DskStageTeamAction())();
    };
    a.onClear = board.clearHistory;
    a.onPerson = [cards](DskPerson person) {
        if (cards)
            cards->openCard(std::move(person));
    };
    a.onClose = [self] {
        if (self)
            self->closeTeam();
    };
    // The console action is set only when there is a function to open it and the trimmed id is not
    // blank.
    if (auto open = state.inputs().openTeamConsole; open && !row.peerId.trimmed().isEmpty()) {
        a.onConsole = [open, teamId = row.peerId.trimmed()](QWidget *from) { open(from, teamId); };
    }
    return inputs;
}

} // namespace

DskKeptPage DskStage::conversationPage()
{
    DskDesktopShellState &state = *state_;
    const std::optional<DskListEntry> row = state.list().selected();
    // An empty page is returned unless the messages pane is showing, a row is selected and threads
    // are available.
    if (state.list().pane() != DskPane::messages || !row || !state.inputs().threads)
        return {};
    QPointer<DskStage> self(this);
    // The key includes the row's key, so rows with different keys get different pages.
    return {QStringLiteral("conversation:") + row->key, [self] { return self ? self->conversationView() : nullptr; },
            [self](QWidget *page) {
                if (self)
                    self->updateConversation(page);
            }};
}

QWidget *DskStage::conversationView()
{
    auto *page = new DskConversationPage;
    // Filled before it is returned, so the page already has its head and chat area when first
    // shown.
    updateConversation(page);
    return page;
}

void DskStage::updateConversation(QWidget *body)
{
    // The page comes back as a plain QWidget. The class has no Q_OBJECT, so qobject_cast could not
    // tell it apart; any other widget is left alone.
    auto *page = dynamic_cast<DskConversationPage *>(body);
    if (!page || !state_ || !state_->list().selected())
        return;
    DskDesktopShellState &state = *state_;
    const DskListEntry row = *state.list().selected();
    const bool teamButton = row.isTeam && state.inputs().teams.has_value();
    // The button flag is compared apart from the row because it also depends on the board: when
    // `teams` appears for an unchanged team row, it flips from false to true and the head is
    // rebuilt.
    if (!page->head || page->headRow != row || page->headTeamButton != teamButton) {
        page->retire(page->head);
        page->head = new DskThreadHead(row, &state);
        page->column->insertWidget(0, page->head);
        page->headRow = row;
        page->headTeamButton = teamButton;
    }

    QWidget *chat = state.inputs().threads ? state.inputs().threads->chat.data() : nullptr;
    if (chat != lentChat_.data() || (!chat && !page->chatBox)) {
        releaseChat();
        page->retire(page->chatBox);
        if (chat) {
            lentChat_ = chat;
            chat->setObjectName(QStringLiteral("dsk-thread"));
            // Index 0 keeps the chat before an open panel, and the stretch gives it the spare
            // width, since the panel is added without one.
            page->line->insertWidget(0, chat, 1);
            chat->show();
        } else {
            auto *box = new QWidget;
            box->setObjectName(QStringLiteral("dsk-thread"));
            page->chatBox = box;
            page->line->insertWidget(0, box, 1);
        }
    }

    const bool panelWanted = state.teamPanel().isOpen() && state.inputs().teams;
    // A new generation replaces the panel even though isOpen() still holds, so nothing of an
    // earlier opening is carried over.
    if (page->panel && (!panelWanted || page->panelGeneration != state.teamPanel().generation())) {
        page->retire(page->panel);
        // retire() only defers the deletion, so without this the pointer would still be set and
        // the code below would feed new inputs to the outgoing panel.
        page->panel.clear();
    }
    if (!panelWanted)
        return;
    // A panel lives while the same opening lasts; a reload only hands it new inputs.
    if (page->panel) {
        page->panel->setInputs(dskStagePanelInputs(state, row));
        return;
    }
    page->panel = new DskTeamPanel(dskStagePanelInputs(state, row));
    page->panelGeneration = state.teamPanel().generation();
    page->line->addWidget(page->panel);
}

} // namespace orvane
