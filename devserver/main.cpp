// orvane-devserver: the product API and the IM service on 127.0.0.1 for running the client
// end to end. State lives in one SQLite file; the first start seeds three demo accounts who
// are friends, with a conversation and a team.
// Administrator commands (release, ban, lock, …) are typed on the console, or sent to the
// running server with `orvane-devserver --admin "<command>"`.
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_admin_channel.h"
#include "devserver/server/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

namespace {

// Flushes each line, so output sent to a pipe or a file shows up at once instead of waiting in the
// stdio buffer.
void devPrint(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Gives nothing for text that is not a number, for 0 and for anything above 65535. The range is
// checked before the narrowing, since quint16(65536) would wrap to 0.
std::optional<quint16> devPort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

// Exits with 2 for a bad port, and with 1 when the server cannot be opened or started or when no
// server answers an --admin command. A failed seeding or a missing admin socket is only reported,
// and the server runs on.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvane development server (product API and IM service, loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite file of the server's state."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption apiOption(QStringLiteral("api-port"), QStringLiteral("Port of the product API (47110)."),
                                       QStringLiteral("N"), QStringLiteral("47110"));
    const QCommandLineOption imOption(QStringLiteral("im-port"), QStringLiteral("Port of the IM service (47111)."),
                                      QStringLiteral("N"), QStringLiteral("47111"));
    const QCommandLineOption adminOption(QStringLiteral("admin"),
                                         QStringLiteral("Send one administrator command to the running server and print its answer."),
                                         QStringLiteral("COMMAND"));
    parser.addOptions({dbOption, apiOption, imOption, adminOption});
    // Handles --help and unknown options by ending the process itself, so the code below sees only
    // options it knows.
    parser.process(app);

    // Checked ahead of the --admin branch too, so a bad port ends that mode as well although it
    // uses neither port.
    const auto apiPort = devPort(parser.value(apiOption));
    const auto imPort = devPort(parser.value(imOption));
    if (!apiPort || !imPort) {
        devPrint(QStringLiteral("orvane-devserver: a port is a number from 1 to 65535"));
        return 2;
    }
    // The path also decides the admin channel's folder, so --admin reaches a server only when both
    // were given the same --db, or both none.
    QString path = parser.value(dbOption);
    if (path.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        path = QDir(folder).filePath(QStringLiteral("devserver.sqlite"));
    }

    // This mode talks to the running server and returns before a DevServer is made, so it does not
    // open the database itself.
    if (parser.isSet(adminOption)) {
        const auto answer = orvane::DevAdminChannel::send(orvane::DevAdminChannel::folderFor(path), parser.value(adminOption));
        if (!answer) {
            devPrint(QStringLiteral("orvane-devserver: no server answers for %1").arg(path));
            return 1;
        }
        devPrint(*answer);
        return 0;
    }

    orvane::DevServer::Options options;
    options.databasePath = path;
    options.apiPort = *apiPort;
    options.imPort = *imPort;
    // Declared outside the try block because the server has to live until the event loop ends.
    std::unique_ptr<orvane::DevServer> server;
    try {
        server = std::make_unique<orvane::DevServer>(options, orvane::systemClock(), orvane::systemTimers());
    } catch (const std::exception &e) {
        devPrint(QStringLiteral("orvane-devserver: cannot open %1: %2").arg(path, QString::fromUtf8(e.what())));
        return 1;
    }
    // Connected before start(), so lines logged while starting are printed too. Every line passes
    // through redact() first.
    QObject::connect(server.get(), &orvane::DevServer::logged, [](const QString &line) {
        devPrint(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + orvane::redact(line));
    });
    if (!server->start())
        return 1;

    devPrint(QStringLiteral("orvane-devserver: state in %1").arg(path));
    devPrint(QStringLiteral("  product API  %1").arg(server->apiBase()));
    devPrint(QStringLiteral("  IM service   %1 (discovery %2)").arg(server->imLinkUrl(), server->imLbsUrl()));
    // Stays empty when seeding throws, and then neither the account lines nor the password hint is
    // printed.
    QList<std::pair<QString, QString>> seeded;
    try {
        seeded = server->seedDemoAccounts();
    } catch (const std::exception &e) {
        devPrint(QStringLiteral("orvane-devserver: the demo world could not be seeded: %1")
                     .arg(orvane::redact(QString::fromUtf8(e.what()))));
    }
    for (const auto &[email, password] : seeded)
        devPrint(QStringLiteral("  demo account %1  password %2").arg(email, password));
    if (!seeded.isEmpty())
        devPrint(QStringLiteral("  (the passwords are shown only now; reset one with the client's 找回密码 and the code in this log)"));

    // The handler refers to the server, so the channel is declared after it and is destroyed
    // first.
    orvane::DevAdminChannel admin([&server](const QString &line) { return server->admin(line); });
    QString adminError;
    // Console answers go through devPrint like everything else, so they are flushed line by line.
    admin.watchConsole([](const QString &answer) { devPrint(answer); });
    // Without the socket the console still takes commands.
    if (admin.listen(orvane::DevAdminChannel::folderFor(path), &adminError))
        devPrint(QStringLiteral("  admin        type \"help\" here, or orvane-devserver --admin \"<command>\" (socket %1)")
                     .arg(admin.socketPath()));
    else
        devPrint(QStringLiteral("  admin        type \"help\" here (no admin socket: %1)").arg(adminError));
    return app.exec();
}
