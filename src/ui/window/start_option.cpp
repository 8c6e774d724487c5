/*
 * Resolves one start option by scanning the command line first and falling back to the environment
 * value, passing either through startOptionValue.
 */
#include "ui/window/start_option.h"

namespace orvane {

QString startOptionValue(const QString &text) { return text.trimmed().toLower(); }

std::optional<StartOption> readStartOption(const QStringList &arguments, const QString &name,
                                           const QString &variable, const std::optional<QString> &environment)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    std::optional<QString> asked;
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            asked = argument.mid(prefix.size());
    }
    // An argument such as "--layout=" fills asked with an empty string, so it still wins over the
    // environment.
    if (asked)
        return StartOption{startOptionValue(*asked), *asked, QStringLiteral("--") + name, true};
    if (environment)
        return StartOption{startOptionValue(*environment), *environment, variable, false};
    return std::nullopt;
}

} // namespace orvane
