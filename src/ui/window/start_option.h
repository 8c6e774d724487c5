#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// A value a start asked for, as every start option reads it.
struct StartOption
{
    QString value; // trimmed and lower-cased: "--layout= Phone" asks for "phone"
    QString given; // as written, for the message that refuses it
    QString where; // "--layout", or the environment variable's name
    bool commandLine = false;
};

// The one rule of the start options: "--<name>=<value>" on the command line (the last one
// wins), else the environment variable's value when it is set; none when neither names one.
// An empty value asks for the option's default.
std::optional<StartOption> readStartOption(const QStringList &arguments, const QString &name,
                                           const QString &variable, const std::optional<QString> &environment);

// How a start option's value is compared: trimmed and case-blind.
QString startOptionValue(const QString &text);

} // namespace orvane
