/*
 * Joins a microsecond clock reading and a random suffix, so ids made in the same microsecond will
 * usually still differ.
 */
#include "core/records/client_msg_id.h"

#include "core/base/time_source.h"

#include <QLatin1Char>
#include <QRandomGenerator>

namespace orvane {

QString newClientMsgId(const Clock &clock)
{
    const quint32 random = QRandomGenerator::global()->bounded(999999u);
    return QStringLiteral("c%1%2").arg(clock.nowMicros()).arg(random, 6, 10, QLatin1Char('0'));
}

} // namespace orvane
