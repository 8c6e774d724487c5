// One engine of the three-user run in a process of its own, as the program starts it (the
// layout is fixed for the whole process), over a storage folder that outlives a restart. The
// test drives its window through a local socket with the widget driver's commands.
//   orvane_e2e_engine --api=URL --im=URL --app-key=K --folder=DIR --data-key=BASE64
//                     --channel=NAME [engine arguments such as --layout=phone]
//                     [--pcm-wav=FILE]  the recorders hear this WAV file instead of a microphone
//                     [--map-base=URL]  map pictures come from this server (the development one)
// Besides the driver's commands it answers "session" (the saved session), "openedUrls" (what the
// program asked the system to open; nothing is opened) and "quit".
#include "../engine_kit.h"
#include "../widget_driver.h"

#include "app/root/app_locale.h"
#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "core/async/drain_posted_work.h"
#include "network_threads.h"
#include "run_task.h"
#include "media/av/pcm_source.h"
#include "media/av/wav_pcm_input.h"
#include "media/host_channel.h"
#include "media/location/location_services.h"
#include "platform/data_key.h"
#include "platform/data_key_vault.h"
#include "platform/secure_storage_factory.h"
#include "core/base/brand.h"
#include "ui/window/app_layout.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>
#include <dlfcn.h>
#include <link.h>

namespace {

// The data key the test handed over, the same at every start of this user's engine.
class GivenKeyVault final : public orvane::DataKeyVault
{
public:
    explicit GivenKeyVault(orvane::DataKey key) : key_(std::move(key)) {}
    QCoro::Task<orvane::DataKey> obtainKey() override { co_return key_; }

private:
    orvane::DataKey key_;
};

int pinLibrary(dl_phdr_info *info, size_t, void *)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void pinLoadedLibraries()
{
    dl_iterate_phdr(&pinLibrary, nullptr);
}

QString option(const QStringList &arguments, const QString &name)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return QString();
}

QCoro::Task<void> startWindow(QStringList arguments, orvane::EngineEnvironment environment,
                              std::unique_ptr<orvane::OvixApp> *root)
{
    *root = co_await orvane::startEngine(std::move(arguments), std::move(environment));
}

QJsonObject sessionAnswer(orvane::OvixApp &root)
{
    const std::optional<orvane::SessionInfo> session = orvane::test::runTask(root.services().sessionStore->load());
    if (!session)
        return QJsonObject{{QStringLiteral("ok"), false}};
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("accid"), session->accid},
                       {QStringLiteral("token"), session->token}};
}


} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const orvane::AppLayoutChoice layout = orvane::chooseAppLayout(arguments, std::nullopt);
    if (layout.refused) {
        QTextStream(stderr) << *layout.refused << Qt::endl;
        return 2;
    }
    orvane::fixCommandLineLayout(layout.layout);
    orvane::installAppLocale(app);

    const QString folder = option(arguments, QStringLiteral("folder"));
    const std::optional<orvane::DataKey> key = orvane::DataKey::fromText(option(arguments, QStringLiteral("data-key")));
    if (folder.isEmpty() || !key) {
        QTextStream(stderr) << "orvane_e2e_engine: --folder and --data-key are needed" << Qt::endl;
        return 2;
    }
    auto storage = orvane::createSecureStorage(QDir(folder).filePath(QStringLiteral("secure-storage")),
                                               std::make_shared<GivenKeyVault>(*key));
    orvane::test::EngineKit kit(storage, folder, option(arguments, QStringLiteral("api")),
                                option(arguments, QStringLiteral("im")), option(arguments, QStringLiteral("app-key")));

    orvane::test::OpenedUrls opened;

    // No microphone here: the recorders take their sound from the WAV file, read when a
    // recording starts, in real time on the program's own timers.
    if (const QString wav = option(arguments, QStringLiteral("pcm-wav")); !wav.isEmpty()) {
        orvane::media::PcmInputOverride override;
        override.makeInput = [wav] { return std::make_unique<orvane::media::WavPcmInputPort>(wav, orvane::systemTimers()); };
        orvane::media::setPcmInputOverride(std::move(override));
    }
    if (const QString maps = option(arguments, QStringLiteral("map-base")); !maps.isEmpty())
        orvane::media::setProgramMapHostsForTests(orvane::test::mapHostsOn(maps));

    std::unique_ptr<orvane::OvixApp> root;
    // The main window first, then any popup or dialog of the process.
    orvane::test::WidgetDriver driver([&root] {
        QList<QWidget *> windows{root.get()};
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != root.get() && top->isVisible())
                windows.append(top);
        }
        return windows;
    });
    QLocalServer channel;
    QLocalServer::removeServer(option(arguments, QStringLiteral("channel")));
    if (!channel.listen(option(arguments, QStringLiteral("channel")))) {
        QTextStream(stderr) << "orvane_e2e_engine: " << channel.errorString() << Qt::endl;
        return 3;
    }
    QObject::connect(&channel, &QLocalServer::newConnection, &channel, [&] {
        QLocalSocket *socket = channel.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &driver, &root, &opened] {
            while (socket->canReadLine()) {
                const QJsonObject command = QJsonDocument::fromJson(socket->readLine()).object();
                QJsonObject answer;
                if (command.value(QStringLiteral("op")).toString() == QLatin1String("quit")) {
                    answer = QJsonObject{{QStringLiteral("ok"), true}};
                    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                } else if (command.value(QStringLiteral("op")).toString() == QLatin1String("session")) {
                    // The window's saved session, so the test calls the API as this user
                    // without signing the window out.
                    answer = root ? sessionAnswer(*root) : QJsonObject{{QStringLiteral("ok"), false}};
                } else if (command.value(QStringLiteral("op")).toString() == QLatin1String("openedUrls")) {
                    answer = QJsonObject{{QStringLiteral("ok"), true},
                                         {QStringLiteral("urls"), QJsonArray::fromStringList(opened.urls)}};
                } else if (!root) {
                    answer = QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("starting")}};
                } else {
                    answer = driver.run(command);
                }
                socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                socket->flush();
            }
        });
    });

    // As the program starts: the window maps first and its home follows its first frame.
    orvane::EngineEnvironment environment = kit.environment();
    environment.windowFirst = true;
    startWindow(arguments, std::move(environment), &root);
    const int status = app.exec();
    // Plugins that Qt and GStreamer unload at the end would leave any leak found in them with no
    // name: every library stays mapped until the leak check has read its stacks.
    pinLoadedLibraries();
    orvane::media::endDesktopVideoTranscodes();
    root.reset();
    // Work the window's end settled (a page still open when the user quit ends its wait) resumes
    // from the event loop, which has stopped: let it run to its end so nothing is left hanging.
    orvane::drainPostedWork();
    // Quitting leaves no product-server call on its way.
    if (status == 0 && !orvane::test::waitNetworkThreadsGone(std::chrono::seconds(30))) {
        QTextStream(stderr) << "orvane_e2e_engine: a call is still in flight" << Qt::endl;
        return 4;
    }
    return status;
}
