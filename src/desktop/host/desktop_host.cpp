#include "desktop/host/desktop_host.h"

#include "ui/window/app_layout.h"

#include <QByteArray>
#include <QtGlobal>

namespace orvane {

namespace {
const char kCompiledShellKind[] = "v2";
}

bool dskDesktopHost()
{
    return qgetenv("ORVANE_TEST_HARNESS") != "true" && !phoneLayout();
}

DskShellKind parseDskShell()
{
    return parseDskShell(QString::fromLatin1(kCompiledShellKind));
}

DskShellKind parseDskShell(const QString &kind)
{
    return kind.trimmed().toLower() == QStringLiteral("v2") ? DskShellKind::V2 : DskShellKind::Legacy;
}

bool dskShellIsV2()
{
    return parseDskShell() == DskShellKind::V2;
}

bool dskUseV2Shell()
{
    return dskShellIsV2() && dskDesktopHost();
}

QString dskShellKindName(DskShellKind kind)
{
    return kind == DskShellKind::V2 ? QStringLiteral("DskShellKind.v2") : QStringLiteral("DskShellKind.legacy");
}

} // namespace orvane
