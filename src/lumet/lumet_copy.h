#pragma once

#include <QString>
#include <QtGlobal>

namespace orvane {

// "512 B" below 1024; above, divided by 1024 at most three times with one decimal: "1.5 KB",
// "20.0 MB", "2048.0 GB".
QString formatBytes(qint64 bytes);

// The texts of the update prompts; the host supplies them.
struct LumetCopy
{
    QString titleTemplate; // "{v}" stands for the version
    QString requiredBody;
    QString optionalBody;
    QString sizeTemplate; // "{size}" stands for the byte label
    QString notesHeading;
    QString installNote; // may be empty
    QString primaryLabel;
    QString fetchingLabel;
    QString retryLabel;
    QString skipLabel;
    QString refreshLabel;
    QString failureLine;
    QString badgeOptionalTemplate; // "{v}" stands for the version
    QString badgeRequired;

    QString titleFor(const QString &version) const;
    QString badgeOptionalFor(const QString &version) const;
    QString sizeFor(qint64 bytes) const;

    bool operator==(const LumetCopy &) const = default;
};

} // namespace orvane
