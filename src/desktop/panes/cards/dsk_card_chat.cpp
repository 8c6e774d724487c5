/*
 * Keeps the chat settings of one conversation row and draws them as switches. present() gives each
 * new row its own ChatSettingsState and passes that state's signals on. flip() hands banner,
 * sound, pin and mute to it, while hiding runs here as a coroutine over the row's callback. The
 * drawn section reads switches() and busy() once, so showing a later change takes building it
 * again.
 */
#include "desktop/panes/cards/dsk_card_chat.h"

#include "ui/kit/dsk_switch.h"
#include "ui/theme/ovix_theme.h"

#include <QVBoxLayout>

namespace orvane {

DskCardChatState::DskCardChatState(QObject *parent) : QObject(parent) {}

DskCardChatState::~DskCardChatState() = default;

void DskCardChatState::present(const std::optional<DskCardChat> &chat)
{
    if (!chat) {
        settings_.reset();
        rowKey_.clear();
        setHidden_ = nullptr;
        return;
    }
    // Taken even when the row is the same, so the newest callback is the one used.
    setHidden_ = chat->setHidden;
    if (settings_ && chat->rowKey == rowKey_) {
        // While a hiding runs, the value the user chose stands; a row still carrying the old mark
        // would flip the switch back early.
        if (!hideBusy_)
            hidden_ = chat->hidden;
        return;
    }
    rowKey_ = chat->rowKey;
    hidden_ = chat->hidden;
    hideBusy_ = false;
    settings_ = std::make_unique<ChatSettingsState>(chat->settings);
    // Connected before load(), so nothing it emits while starting is missed.
    connect(settings_.get(), &ChatSettingsState::changed, this, &DskCardChatState::changed);
    connect(settings_.get(), &ChatSettingsState::toast, this, &DskCardChatState::toast);
    settings_->load();
}

DskCardSwitches DskCardChatState::switches() const
{
    DskCardSwitches values;
    if (!settings_)
        return values;
    values.values[int(DskCardSwitch::banner)] = settings_->alerts().banner;
    values.values[int(DskCardSwitch::pin)] = settings_->stick();
    values.values[int(DskCardSwitch::sound)] = settings_->alerts().sound;
    values.values[int(DskCardSwitch::mute)] = settings_->muted();
    values.values[int(DskCardSwitch::hidden)] = hidden_;
    return values;
}

bool DskCardChatState::busy(DskCardSwitch which) const
{
    if (!settings_)
        return false;
    switch (which) {
    case DskCardSwitch::pin:
        return settings_->stickBusy();
    case DskCardSwitch::mute:
        return settings_->muteBusy();
    case DskCardSwitch::hidden:
        return hideBusy_;
    case DskCardSwitch::banner:
    case DskCardSwitch::sound:
        return false;
    }
    return false;
}

void DskCardChatState::flip(DskCardSwitch which, bool on)
{
    if (!settings_ || busy(which))
        return;
    switch (which) {
    case DskCardSwitch::banner:
        // The first argument is sound, the second banner; nullopt stands for the one that was not
        // flipped.
        settings_->setAlert(std::nullopt, on);
        break;
    case DskCardSwitch::sound:
        settings_->setAlert(on, std::nullopt);
        break;
    case DskCardSwitch::pin:
        settings_->setStick(on);
        break;
    case DskCardSwitch::mute:
        settings_->setMute(on);
        break;
    case DskCardSwitch::hidden:
        hide(on);
        break;
    }
}

QCoro::Task<void> DskCardChatState::hide(bool on)
{
    if (!setHidden_) {
        Q_EMIT changed(); // nothing can hide it here: the switch shows the mark as it is
        co_return;
    }
    QPointer<DskCardChatState> self(this);
    // A copy, since present() may replace or clear the member while the call is running.
    auto setHidden = setHidden_;
    hideBusy_ = true;
    hidden_ = on;
    Q_EMIT changed();
    bool done = false;
    try {
        auto asked = setHidden(on);
        done = co_await asked;
    } catch (...) {
    }
    // The card may have closed during the wait; no member may be touched before this check.
    if (!self)
        co_return;
    hideBusy_ = false;
    // An exception leaves done false and counts as a refusal: a switch turned on goes back to off.
    if (!done)
        hidden_ = !on;
    else if (settings_)
        settings_->followMuted(on); // hiding mutes, unhiding unmutes
    Q_EMIT changed();
}

void addDskCardChatSettings(QVBoxLayout *column, const QString &prefix, DskCardChatState &chat,
                            std::function<void()> onClear)
{
    const DskCardSwitches values = chat.switches();
    const QPointer<DskCardChatState> held(&chat);
    for (int i = 0; i < kDskCardSwitchCount; ++i) {
        const auto which = DskCardSwitch(i);
        auto *toggle = new DskSwitch(dskCardSwitchLabel(which), dskCardTheme().colours());
        toggle->setObjectName(prefix + dskCardSwitchKey(which));
        toggle->setValue(values.values[i]);
        toggle->setEnabled(!chat.busy(which));
        // Attached after setValue(), so the initial value cannot come back as a flip.
        toggle->setOnChange([held, which](bool on) {
            if (held)
                held->flip(which, on);
        });
        column->addWidget(dskCardLine(toggle));
    }
    column->addWidget(new DskCardRow(QStringLiteral("清空聊天记录"), prefix + QStringLiteral("clear"), std::nullopt,
                                     QString(), std::move(onClear), dskCardTheme().colours().danger.rgba()));
}

} // namespace orvane

#include "moc_dsk_card_chat.cpp"
