/*
 * Puts the exception's name before the user message in its text form.
 */
#include "update/update_install_exception.h"

namespace orvane {

QString UpdateInstallException::textForm() const
{
    return QStringLiteral("UpdateInstallException: ") + message();
}

} // namespace orvane
