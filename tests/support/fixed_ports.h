#pragma once

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace orvane::test {

// A loopback port in 20000..31999 that is free now, other than `other`. A server that is stopped
// and started again must listen on such a port: Linux hands out ephemeral ports from 32768 up,
// and one freed by a stop may go straight to any other process's outgoing connection.
inline quint16 freeFixedPort(quint16 other = 0)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        if (port == other)
            continue;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

} // namespace orvane::test
