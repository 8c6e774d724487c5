/*
 * Puts the failure's type name in front of its message.
 */
#include "platform/secure_storage.h"

namespace orvane {

QString SecureStorageFailure::textForm() const
{
    return QStringLiteral("SecureStorageFailure: ") + message();
}

} // namespace orvane
