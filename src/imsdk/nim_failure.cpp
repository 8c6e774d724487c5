/*
 * Stores the code beside the base class's description and formats both as text.
 */
#include "imsdk/nim_failure.h"

namespace orvane {

NimSdkException::NimSdkException(int code, QString desc) : Failure(std::move(desc)), code_(code) {}

QString NimSdkException::textForm() const
{
    return QStringLiteral("code=%1 %2").arg(code_).arg(message());
}

} // namespace orvane
