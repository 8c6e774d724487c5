/*
 * Keeps the switch values of one conversation and carries each flip to its store or to the IM
 * service. A flip changes the fields and emits changed() before its first wait, and the coroutine
 * then does the saving; a mute that fails is rolled back. load() fills in the stored values and
 * should finish before setAlert(), which saves from the alert record held here. The page may be
 * destroyed during a wait, so a QPointer is checked before members are touched again.
 */
#include "chat/settings/chat_settings_state.h"

#include "chat/chat_clear_store.h"
#include "core/base/debug_log.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_conversation_ids.h"
#include "im/stores/stick_top_store.h"

namespace orvane {

// muted_ and stick_ read params_, not the moved-from argument, so params_ has to stay declared
// before them.
ChatSettingsState::ChatSettingsState(ChatSettingsParams params, QObject *parent)
    : QObject(parent), params_(std::move(params)), muted_(params_.conversation.muted),
      stick_(params_.conversation.stickTop)
{
    // From here on stickTops is not null, and load() and setStick() use it without a check.
    if (!params_.stickTops)
        params_.stickTops = std::make_shared<MemoryStickTopStore>();
}

ChatSettingsState::~ChatSettingsState() = default;

ChatAlertStore &ChatSettingsState::alertStore() const
{
    return params_.alerts ? *params_.alerts : ChatAlertStore::instance();
}

int ChatSettingsState::nimTypeCode(const ConversationSummary &conversation)
{
    // An id that does not parse falls through to the peer's kind below.
    if (conversation.nimConversationId) {
        if (const auto parsed = parseNimConversationId(*conversation.nimConversationId))
            return parsed->type;
    }
    return conversation.peer.isTeam() ? kNimConversationTeam : kNimConversationP2p;
}

QString ChatSettingsState::peerId(const ConversationSummary &conversation)
{
    // Trimming turns a blank id into an empty one, which setMute() refuses.
    if (conversation.peer.isTeam())
        return conversation.peer.teamId.value_or(QString()).trimmed();
    return conversation.peer.accid.trimmed();
}

QCoro::Task<void> ChatSettingsState::load()
{
    QPointer<ChatSettingsState> self(this);
    const std::shared_ptr<StickTopStore> stickTops = params_.stickTops;
    const QString accid = params_.session.accid;
    const qint64 coreId = params_.conversation.id;
    auto loadingIds = stickTops->load(accid);
    const QSet<qint64> ids = co_await loadingIds;
    if (!self)
        co_return;
    // alertStore() reads params_, so it may run only after the check above.
    auto loadingAlerts = alertStore().load(accid, chatClearKeyOf(params_.conversation));
    const ChatAlertPrefs prefs = co_await loadingAlerts;
    if (!self)
        co_return;
    // Both shown together, so the rows never flash a half-loaded state.
    if (ids.contains(coreId))
        stick_ = true;
    alerts_ = prefs;
    loaded_ = true;
    Q_EMIT changed();
}

QCoro::Task<void> ChatSettingsState::setAlert(std::optional<bool> sound, std::optional<bool> banner)
{
    // A flag left out keeps its value: with sound false and banner none, next.banner stays as it
    // was, and the store still gets the whole record.
    ChatAlertPrefs next = alerts_;
    if (sound)
        next.sound = *sound;
    if (banner)
        next.banner = *banner;
    alerts_ = next;
    Q_EMIT changed();
    auto saving = alertStore().save(params_.session.accid, chatClearKeyOf(params_.conversation), next);
    co_await saving;
}

void ChatSettingsState::followMuted(bool muted)
{
    // While setMute() runs, muted_ holds a value not yet confirmed, which that call settles
    // itself. An equal value emits no signal.
    if (muteBusy_ || muted_ == muted)
        return;
    muted_ = muted;
    Q_EMIT changed();
}

QCoro::Task<void> ChatSettingsState::setStick(bool value)
{
    if (stickBusy_)
        co_return;
    QPointer<ChatSettingsState> self(this);
    stickBusy_ = true;
    stick_ = value;
    Q_EMIT changed();

    // This copy lives in the coroutine frame, so the save, the callback and the IM call still run
    // when the page is gone.
    const ChatSettingsParams params = params_;
    auto loading = params.stickTops->load(params.session.accid);
    // The stored set is read afresh and changed by one id, so the other conversations in it stay.
    QSet<qint64> ids = co_await loading;
    if (value)
        ids.insert(params.conversation.id);
    else
        ids.remove(params.conversation.id);
    auto saving = params.stickTops->save(params.session.accid, ids);
    co_await saving;
    if (params.onChanged)
        params.onChanged(value, std::nullopt);

    auto finding = nimConversationIdForMark(params.conversation, params.nimIds);
    const QString nimId = (co_await finding).value_or(QString()).trimmed();
    // The local save is done and the host has been told, so a missing id, a missing port or a
    // failed call leaves the stick-top as set.
    if (!nimId.isEmpty() && params.readPort) {
        try {
            auto sticking = params.readPort->stickTopConversation(nimId, params.localSource, value);
            co_await sticking;
        } catch (...) {
            debugLog(kStickImFailedLog);
        }
    }
    if (self) {
        self->stickBusy_ = false;
        Q_EMIT self->changed();
    }
}

QCoro::Task<void> ChatSettingsState::setMute(bool value)
{
    if (muteBusy_)
        co_return;
    QPointer<ChatSettingsState> self(this);
    const ChatSettingsParams params = params_;
    const QString peer = peerId(params.conversation);
    // Checked before muteBusy_ and muted_ change, so a refusal leaves nothing to roll back.
    if (peer.isEmpty()) {
        Q_EMIT toast(kNoPeerText);
        co_return;
    }
    muteBusy_ = true;
    muted_ = value;
    Q_EMIT changed();

    bool failed = false;
    try {
        // Thrown inside the try so that a missing port takes the same rollback and toast as a
        // failed call.
        if (!params.readPort)
            throw std::runtime_error("no read port");
        auto muting = params.readPort->setConversationMuted(value, nimTypeCode(params.conversation), peer,
                                                            params.conversation.peer.isTeam());
        co_await muting;
        if (params.onChanged)
            params.onChanged(std::nullopt, value);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Undoes the early change: when value was true, muted_ returns to false.
        muted_ = !value;
        Q_EMIT toast(kMuteFailedText);
    }
    // Cleared before the signal, so listeners that read muteBusy() see the change as over.
    muteBusy_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_chat_settings_state.cpp"
