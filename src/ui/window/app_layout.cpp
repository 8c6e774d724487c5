#include "ui/window/app_layout.h"

#include <QtGlobal>

namespace orvane {

namespace {

std::optional<AppLayout> &commandLineLayout()
{
    static std::optional<AppLayout> layout;
    return layout;
}

const QString kLayoutOption = QStringLiteral("--layout=");

QString refusal(const QString &value, const QString &where)
{
    return QStringLiteral("orvane: unknown layout \"%1\" in %2 (use phone or desktop)").arg(value, where);
}

} // namespace

std::optional<AppLayout> parseAppLayout(const QString &text)
{
    if (text == QLatin1String("phone"))
        return AppLayout::Phone;
    if (text.isEmpty() || text == QLatin1String("desktop"))
        return AppLayout::Desktop;
    return std::nullopt;
}

AppLayoutChoice chooseAppLayout(const QStringList &arguments, const std::optional<QString> &environment)
{
    std::optional<QString> asked;
    for (const QString &argument : arguments) {
        if (argument.startsWith(kLayoutOption))
            asked = argument.mid(kLayoutOption.size());
    }
    AppLayoutChoice choice;
    if (asked) {
        choice.layout = parseAppLayout(*asked);
        if (!choice.layout)
            choice.refused = refusal(*asked, QStringLiteral("--layout"));
        return choice;
    }
    if (environment && !parseAppLayout(*environment))
        choice.refused = refusal(*environment, QStringLiteral("ORVANE_LAYOUT"));
    return choice;
}

void fixCommandLineLayout(std::optional<AppLayout> layout) { commandLineLayout() = layout; }

AppLayout appLayout()
{
    if (const std::optional<AppLayout> fixed = commandLineLayout())
        return *fixed;
    return parseAppLayout(qEnvironmentVariable("ORVANE_LAYOUT")).value_or(AppLayout::Desktop);
}

bool phoneLayout() { return appLayout() == AppLayout::Phone; }

} // namespace orvane
