#pragma once

#include "imsdk/nim_result.h"

#include <QString>
#include <functional>

namespace orvane {

class DevDatabase;

// The IM service's one-to-one send guard over the product's block list: a message to an account
// that blocked its sender is refused with 403 and the text the product send route gives. The
// database must outlive the guard.
std::function<NimStatus(const QString &, const QString &)> devBlockSendGuard(DevDatabase &db);

} // namespace orvane
