#include "app/entry/engine_start.h"
#include "app/entry/process_memory.h"
#include "core/async/drain_posted_work.h"
#include "app/root/app_locale.h"
#include "app/root/ovix_app.h"
#include "core/base/brand.h"
#include "core/transport/errors.h"
#include "desktop/host/desktop_host.h"
#include "media/host_channel.h"
#include "ui/theme/font_warmup.h"
#include "ui/theme/ovix_theme.h"
#include "ui/window/app_layout.h"

#include <QApplication>
#include <QTextStream>

namespace {

// Queued, so that it also works before the event loop runs (exit() is ignored until then).
void orvaneQuitSoon(int status)
{
    QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

// Runs the engine's start-up and keeps the root it yields for the life of the program.
QCoro::Task<void> runOrvaneEngine(QStringList arguments, std::unique_ptr<orvane::OvixApp> *root)
{
    try {
        *root = co_await orvane::startEngine(std::move(arguments), orvane::EngineEnvironment::program());
    } catch (const orvane::StateError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        orvaneQuitSoon(1);
        co_return;
    }
    // A child engine has no root; it runs while its window shows, and ends with it.
    if (!*root && QApplication::topLevelWidgets().isEmpty())
        orvaneQuitSoon(0);

}

// A brand that does not parse is reported by the engine's start; here it only counts as a release.
bool brandIsDevelopment()
{
    try {
        return orvane::Brand::current().development;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    orvane::keepLargeBuffersOffTheHeap();
    orvane::shareOneHeapAmongHelperThreads();
    // The fonts' set-up runs beside the start-up from here; it ends before the application.
    orvane::FontWarmup fonts;
    QApplication app(argc, argv);
    // The program's families are settled there too: which of them this system has is a question
    // for the font database.
    const orvane::FontWarmup::Join fontsReady = fonts.continueWith([] { orvane::ovixFontFamilies(); });
    // The layout is fixed before anything reads it; a value the program does not know ends the
    // start with status 2.
    const orvane::AppLayoutChoice layout = orvane::chooseAppLayout(
        app.arguments().mid(1), qEnvironmentVariableIsSet("ORVANE_LAYOUT")
                                    ? std::optional<QString>(qEnvironmentVariable("ORVANE_LAYOUT"))
                                    : std::nullopt);
    if (layout.refused) {
        QTextStream(stderr) << *layout.refused << Qt::endl;
        return 2;
    }
    orvane::fixCommandLineLayout(layout.layout);
    // So is the desktop shell; with the phone layout the phone layout wins.
    const orvane::DskShellChoice shell = orvane::chooseDskShell(
        app.arguments().mid(1),
        qEnvironmentVariableIsSet("ORVANE_SHELL") ? std::optional<QString>(qEnvironmentVariable("ORVANE_SHELL"))
                                                  : std::nullopt,
        brandIsDevelopment());
    if (shell.refused) {
        QTextStream(stderr) << *shell.refused << Qt::endl;
        return 2;
    }
    orvane::fixDskShell(shell.kind);
    orvane::installAppLocale(app);
    std::unique_ptr<orvane::OvixApp> root;
    runOrvaneEngine(app.arguments().mid(1), &root);
    const int status = app.exec();
    // No transcoding child outlives the window that started it.
    orvane::media::endDesktopVideoTranscodes();
    root.reset();
    // Work the window's end settled (a page still open when the user quit ends its wait) resumes
    // from the event loop, which has stopped: let it run to its end so nothing is left hanging.
    orvane::drainPostedWork();
    return status;
}
