#pragma once

#include "im/stores/stored_switch.h"

#include <QString>
#include <memory>

namespace orvane {

// "<prefix>.show_recall_notice": one switch for every account, "1" or "0".
QString showRecallNoticeKey();

// Whether one-to-one chats show a line where a message was recalled.
class ShowRecallNoticeStore final : public StoredSwitch
{
public:
    static ShowRecallNoticeStore &instance();

    explicit ShowRecallNoticeStore(std::shared_ptr<SecureStorage> storage);
};

} // namespace orvane
