/*
 * Fixes the program's language and loads the matching translations. The default locale is set
 * before the translators go in, and a property on the application makes a second call return at
 * once, so translators are not stacked twice.
 */
#include "app/root/app_locale.h"

#include "ui/theme/zh_toolbar.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvane {

QLocale appLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

QList<QLocale> supportedAppLocales() { return {appLocale(), QLocale(QLocale::English, QLocale::UnitedStates)}; }

void installAppLocale(QCoreApplication &app)
{
    if (app.property("orvane.localeInstalled").toBool())
        return;
    app.setProperty("orvane.localeInstalled", true);
    QLocale::setDefault(appLocale());
    // A translator installed later is asked first: Qt's own go in before the menu labels.
    const QString where = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtmultimedia"}) {
        auto *translator = new QTranslator(&app);
        // Looks for a catalogue such as qtbase_zh_CN.qm; one that is not found is simply left out,
        // and its translator is deleted.
        if (translator->load(appLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"), where))
            app.installTranslator(translator);
        else
            delete translator;
    }
    app.installTranslator(new ZhToolbarTranslator(&app));
}

} // namespace orvane
