#include "fuzz_target.h"

#include "core/base/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace orvane::fuzz {

namespace {

std::vector<Target> &registry()
{
    static std::vector<Target> all;
    return all;
}

// What the parsers say about bad input is the point of the input, not news: millions of
// inputs would otherwise fill the output and slow every run.
void quietLogs(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

bool registerTarget(Target target)
{
    registry().push_back(target);
    return true;
}

const std::vector<Target> &targets() { return registry(); }

void makeApplication(App app, int &argc, char **argv)
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORVANE_DEVSERVER_PASSWORD_COST"))
        qputenv("ORVANE_DEVSERVER_PASSWORD_COST", "minimal");
    // Private folders for whatever a target stores, gone with the process.
    static const QTemporaryDir folders(QDir::tempPath() + QStringLiteral("/orvane-fuzz-XXXXXX"));
    if (folders.isValid()) {
        const QDir base(folders.path());
        for (const char *folder : {"data", "cache", "config"})
            base.mkpath(QString::fromLatin1(folder));
        qputenv("HOME", base.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", base.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", base.filePath(QStringLiteral("cache")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", base.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    qInstallMessageHandler(quietLogs);
    DebugLog::instance().setSink([](const QString &) {});
    // Kept for the life of the process (QCoreApplication::instance() holds it), never
    // destroyed: the fuzzer ends the process by exit() or a signal, when Qt's own statics may
    // already be gone.
    if (app == App::Gui)
        new QGuiApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

void checkFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

} // namespace orvane::fuzz
