#pragma once

#include "im/hidden/hidden_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace orvane {

// Holds the process's hidden-conversation controller for one signed-in page: published as the
// current one, attached to the account, its mutes carried out by the page, and `changed` run
// whenever the hidden set changes. Going, it lets go of all of it, unless a newer page has
// bound the account since.
class HiddenAccountBinding final : public QObject
{
public:
    HiddenAccountBinding(HiddenConversationController *controller, QString accountId, QString token,
                         HiddenConversationController::MuteHandler mute, std::function<void()> changed,
                         QObject *parent = nullptr);
    ~HiddenAccountBinding() override;

    HiddenConversationController *controller() const { return controller_.data(); }
    // Whether the row is hidden for this account right now.
    bool hides(const ConversationSummary &row) const;

private:
    QPointer<HiddenConversationController> controller_;
    QString token_;
    quint64 muteTicket_ = 0;
};

} // namespace orvane
