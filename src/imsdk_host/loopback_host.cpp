/*
 * Compares the Host value, trimmed and in lower case, with two loopback names plus the port: for
 * port 8080 "LocalHost:8080" passes, while a bare "localhost" does not.
 */
#include "imsdk_host/loopback_host.h"

namespace orvane {

bool loopbackHostAllowed(const QList<QPair<QByteArray, QByteArray>> &headers, quint16 port)
{
    int hosts = 0;
    QByteArray host;
    for (const auto &[name, value] : headers) {
        if (name.compare("host", Qt::CaseInsensitive) == 0) {
            ++hosts;
            host = value.trimmed().toLower();
        }
    }
    const QByteArray suffix = ':' + QByteArray::number(port);
    return hosts == 1 && port != 0 && (host == "127.0.0.1" + suffix || host == "localhost" + suffix);
}

} // namespace orvane
