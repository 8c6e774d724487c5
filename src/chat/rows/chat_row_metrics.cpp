/*
 * Pure functions that size a chat row's bubble, decide on its status mark and format its clock,
 * from the column width, message state and time passed in.
 */
#include "chat/rows/chat_row_metrics.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace orvane {

double chatBubbleMaxWidth(double columnWidth)
{
    if (!std::isfinite(columnWidth))
        return 320;
    // A column of 400 gives min(280, 352, 320) = 280; one of 100 gives min(70, 52, 320) = 52.
    return std::min({0.7 * columnWidth, columnWidth - 48, 320.0});
}

double chatFluidBubbleMaxWidth(double columnWidth, bool statusMarkShown)
{
    return std::max(0.0, columnWidth - 40 - 8 - (statusMarkShown ? 22 : 0));
}

bool chatShowsStatusMark(ChatBodyKind kind, ChatSendState state, bool mine)
{
    if (!mine)
        return false;
    if (state == ChatSendState::failed)
        return true;
    if (state != ChatSendState::sending)
        return false;
    return kind != ChatBodyKind::image && kind != ChatBodyKind::audio && kind != ChatBodyKind::video &&
           kind != ChatBodyKind::file;
}

QString chatClockLabel(Instant at)
{
    // Instant counts microseconds, while Qt takes milliseconds here.
    return QDateTime::fromMSecsSinceEpoch(at / 1000).toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace orvane
