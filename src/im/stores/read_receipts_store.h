#pragma once

#include "im/stores/stored_switch.h"

#include <QString>
#include <memory>

namespace orvane {

// "<prefix>.show_read_receipt": one value for the whole installation, "1" or "0".
QString showReadReceiptKey();

// Whether own messages show their "已读"/"未读" labels.
class ShowReadReceiptStore final : public StoredSwitch
{
public:
    static ShowReadReceiptStore &instance();

    explicit ShowReadReceiptStore(std::shared_ptr<SecureStorage> storage);
};

} // namespace orvane
