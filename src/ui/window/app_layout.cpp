/*
 * Decides between the desktop and phone layouts. At start chooseAppLayout checks the request and
 * fixCommandLineLayout stores a command-line choice; afterwards appLayout() prefers that stored
 * value to the environment.
 */
#include "ui/window/app_layout.h"

#include "ui/window/start_option.h"

#include <QtGlobal>

namespace orvane {

namespace {

std::optional<AppLayout> &commandLineLayout()
{
    static std::optional<AppLayout> layout;
    return layout;
}

QString refusal(const QString &value, const QString &where)
{
    return QStringLiteral("orvane: unknown layout \"%1\" in %2 (use phone or desktop)").arg(value, where);
}

} // namespace

std::optional<AppLayout> parseAppLayout(const QString &text)
{
    const QString value = startOptionValue(text);
    if (value == QLatin1String("phone"))
        return AppLayout::Phone;
    if (value.isEmpty() || value == QLatin1String("desktop"))
        return AppLayout::Desktop;
    return std::nullopt;
}

// Either field may stay empty: "--layout=phone" sets layout, ORVANE_LAYOUT=phone sets neither, and
// ORVANE_LAYOUT=tablet sets refused. A good environment value is therefore checked here but not
// stored.
AppLayoutChoice chooseAppLayout(const QStringList &arguments, const std::optional<QString> &environment)
{
    AppLayoutChoice choice;
    const std::optional<StartOption> asked =
        readStartOption(arguments, QStringLiteral("layout"), QStringLiteral("ORVANE_LAYOUT"), environment);
    if (!asked)
        return choice;
    const std::optional<AppLayout> layout = parseAppLayout(asked->value);
    if (!layout)
        choice.refused = refusal(asked->given, asked->where);
    // The environment's value is read again at every use (appLayout); only the command line's is fixed.
    else if (asked->commandLine)
        choice.layout = layout;
    return choice;
}

void fixCommandLineLayout(std::optional<AppLayout> layout) { commandLineLayout() = layout; }

AppLayout appLayout()
{
    if (const std::optional<AppLayout> fixed = commandLineLayout())
        return *fixed;
    // An unset variable reads as an empty text, which parses as the desktop; value_or covers an
    // unknown name.
    return parseAppLayout(qEnvironmentVariable("ORVANE_LAYOUT")).value_or(AppLayout::Desktop);
}

bool phoneLayout() { return appLayout() == AppLayout::Phone; }

} // namespace orvane
