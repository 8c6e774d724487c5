/*
 * Decides which desktop shell runs and whether the desktop host applies. chooseDskShell only
 * judges the start's request and returns a kind, a refusal or neither; fixDskShell puts a kind
 * into one process-wide slot, which the later queries read. A query made before fixDskShell
 * answers for the compiled-in kind.
 */
#include "desktop/host/desktop_host.h"

#include "ui/window/app_layout.h"
#include "ui/window/start_option.h"

#include <QByteArray>
#include <QtGlobal>

namespace orvane {

namespace {

const char kCompiledShellKind[] = "v2";

std::optional<QString> &fixedShellKind()
{
    // Built on first use, so it does not depend on the order in which other statics are
    // initialised.
    static std::optional<QString> kind;
    return kind;
}

QString shellRefusal(const QString &value, const QString &where)
{
    return QStringLiteral("orvane: unknown shell \"%1\" in %2 (use v2 or legacy)").arg(value, where);
}

} // namespace

DskShellChoice chooseDskShell(const QStringList &arguments, const std::optional<QString> &environment,
                              bool developmentBrand)
{
    DskShellChoice choice;
    const std::optional<StartOption> asked =
        readStartOption(arguments, QStringLiteral("shell"), QStringLiteral("ORVANE_SHELL"), environment);
    // An empty value asks for the default: the compiled-in shell.
    if (!asked || asked->value.isEmpty())
        return choice;
    const QString &kind = asked->value;
    if (kind == QLatin1String("v2") || kind == QLatin1String("legacy"))
        choice.kind = kind;
    else if (kind == QLatin1String("review") && developmentBrand)
        choice.kind = kind;
    else if (kind == QLatin1String("review"))
        choice.refused = QStringLiteral("orvane: the shell's review samples are only in development builds");
    else
        choice.refused = shellRefusal(asked->given, asked->where);
    return choice;
}

void fixDskShell(std::optional<QString> kind) { fixedShellKind() = std::move(kind); }

bool dskDesktopHost()
{
    return qgetenv("ORVANE_TEST_HARNESS") != "true" && !phoneLayout();
}

DskShellKind parseDskShell()
{
    return parseDskShell(fixedShellKind().value_or(QString::fromLatin1(kCompiledShellKind)));
}

DskShellKind parseDskShell(const QString &kind)
{
    // "review" lands on Legacy here too; dskShellReview() tells the two apart.
    return kind.trimmed().toLower() == QStringLiteral("v2") ? DskShellKind::V2 : DskShellKind::Legacy;
}

bool dskShellIsV2()
{
    return parseDskShell() == DskShellKind::V2;
}

bool dskUseV2Shell()
{
    // A v2 choice alone is not enough: in the phone layout this is false while dskShellIsV2()
    // stays true.
    return dskShellIsV2() && dskDesktopHost();
}

bool dskShellReview()
{
    // Without a fixed choice the optional is empty and compares unequal, so the answer is false.
    return fixedShellKind() == QLatin1String("review");
}

QString dskShellKindName(DskShellKind kind)
{
    return kind == DskShellKind::V2 ? QStringLiteral("DskShellKind.v2") : QStringLiteral("DskShellKind.legacy");
}

} // namespace orvane
