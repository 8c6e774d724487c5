/*
 * Fills the recording hint with elapsed time and limit in whole seconds.
 */
#include "chat/pressvoice/pressvoice_copy.h"

namespace orvane {

QString PressvoiceCopy::recordingHint(int elapsedSeconds, int limitSeconds) const
{
    return QStringLiteral("录音中 %1s/%2s").arg(elapsedSeconds).arg(limitSeconds);
}

} // namespace orvane
