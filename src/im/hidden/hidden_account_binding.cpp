#include "im/hidden/hidden_account_binding.h"

#include "im/hidden/hidden_keys.h"

namespace orvane {

HiddenAccountBinding::HiddenAccountBinding(HiddenConversationController *controller, QString accountId, QString token,
                                           HiddenConversationController::MuteHandler mute,
                                           std::function<void()> changed, QObject *parent)
    : QObject(parent), controller_(controller), token_(std::move(token))
{
    if (!controller)
        return;
    registerHiddenConversationController(controller);
    if (mute)
        muteTicket_ = controller->bindMuteHandler(std::move(mute));
    // A hidden row leaves the list, an unhidden one comes back, as soon as the set changes.
    if (changed)
        connect(controller, &HiddenConversationController::changed, this, std::move(changed));
    controller->attach(std::move(accountId), token_);
}

HiddenAccountBinding::~HiddenAccountBinding()
{
    HiddenConversationController *controller = controller_.data();
    if (!controller)
        return;
    disconnect(controller, nullptr, this, nullptr);
    if (muteTicket_)
        controller->unbindMuteHandler(muteTicket_);
    // Signing out ends the account's binding, unless a newer page has bound it since.
    if (controller->token() == token_)
        controller->detach();
    unregisterHiddenConversationController(controller);
}

bool HiddenAccountBinding::hides(const ConversationSummary &row) const
{
    if (!controller_ || controller_->keys().isEmpty())
        return false;
    const std::optional<QString> key = hiddenConversationKeyOf(row);
    return key && controller_->contains(*key);
}

} // namespace orvane
