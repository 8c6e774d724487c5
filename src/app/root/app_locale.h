#pragma once

#include <QList>
#include <QLocale>

class QCoreApplication;

namespace orvane {

// The program speaks Chinese (China) whatever the system's language; English (United States)
// is the only other locale it knows.
QLocale appLocale();
QList<QLocale> supportedAppLocales();

// Fixes the locale and installs the Chinese labels of the text menus, then Qt's own Chinese
// translations where the system has them. Once per process.
void installAppLocale(QCoreApplication &app);

} // namespace orvane
