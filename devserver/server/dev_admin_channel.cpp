/*
 * Carries command lines from two inputs, a local socket and the standard input, to one runner
 * function and brings its answers back. Both inputs collect bytes until a line is complete and
 * then use the same answering step, which flattens the result to a single line. Everything on the
 * server side is driven by Qt signals and so needs a running event loop. The sending side is a
 * static function that blocks instead, and it finds the socket through the same folder and file
 * name.
 */
#include "devserver/server/dev_admin_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr const char *kAdminSocketName = "socket";

// The folder exists, is a real folder of ours (no link), and nobody else may enter it.
bool adminPrivateFolder(const QString &folder, QString *error)
{
    // Returns false so that each check can report and leave in one statement; `error` may be null.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // mkpath also succeeds when the folder is already there, so the checks below matter for old
    // folders as much as for new ones.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make %1").arg(folder));
    const QByteArray path = QFile::encodeName(folder);
    struct stat info = {};
    // lstat looks at the entry itself, where stat would follow a link and report the folder behind
    // it.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (info.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(folder));
    // An existing folder is tightened, not refused: mode 0755 differs from 0700 and is changed,
    // while 0700 needs no call.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return fail(QStringLiteral("cannot make %1 private").arg(folder));
    return true;
}

} // namespace

DevAdminChannel::DevAdminChannel(Runner run, QObject *parent) : QObject(parent), run_(std::move(run)) {}

DevAdminChannel::~DevAdminChannel() = default;

// The suffix goes on the absolute path, so "state.db" seen from /srv gives "/srv/state.db.admin",
// and a sender started in another folder can name the same place.
QString DevAdminChannel::folderFor(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteFilePath() + QStringLiteral(".admin");
}

bool DevAdminChannel::listen(const QString &folder, QString *error)
{
    if (server_ || !adminPrivateFolder(folder, error))
        return false;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kAdminSocketName));
    // A socket left by a server that did not end cleanly; a live one answers and is kept.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
        if (error)
            *error = QStringLiteral("another server answers on %1").arg(path);
        return false;
    }
    // A leftover socket file would make listen() fail because the address is in use. This must
    // stay behind the probe, or it would take the socket away from a running server.
    QLocalServer::removeServer(path);
    auto *server = new QLocalServer(this);
    // Has to be set before listen(), which applies the access rights when it creates the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        if (error)
            *error = server->errorString();
        delete server;
        return false;
    }
    // Set only after success, so a failed attempt can be repeated and socketPath() stays empty
    // until then.
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Takes every waiting connection, as several may have queued up by the time the slot runs.
        while (QLocalSocket *socket = server_->nextPendingConnection())
            serve(socket);
    });
    return true;
}

QString DevAdminChannel::socketPath() const { return server_ ? server_->fullServerName() : QString(); }

void DevAdminChannel::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        // One readyRead may bring several lines or only part of one. Complete lines are answered
        // in order; an unfinished one stays in the socket's buffer until more arrives.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(kMaxLineBytes + 1);
            if (!line.endsWith('\n'))
                break;
            socket->write(answer(line).toUtf8() + '\n');
        }
        if (socket->bytesAvailable() > kMaxLineBytes) {
            socket->write("line too long\n");
            // disconnectFromServer() still sends what is waiting to be written, so the refusal
            // above reaches the client.
            socket->disconnectFromServer();
        }
    });
}

QString DevAdminChannel::answer(const QByteArray &line) const
{
    if (!line.endsWith('\n'))
        return QStringLiteral("line too long");
    // One line per answer, whatever a reason held.
    QString out = run_(QString::fromUtf8(line).trimmed());
    out.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

// A second call does nothing and the first `print` stays in use.
void DevAdminChannel::watchConsole(std::function<void(const QString &)> print)
{
    if (console_)
        return;
    // Started in the background of a terminal, a read would stop the whole server; ignoring
    // the stop makes it fail instead, which ends the console.
    ::signal(SIGTTIN, SIG_IGN);
    console_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(console_, &QSocketNotifier::activated, this, [this, print = std::move(print)] {
        char chunk[1024];
        // One read per activation: a second could block the event loop when no more input is
        // waiting.
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            console_->setEnabled(false); // the input ended (or was never a terminal)
            return;
        }
        consoleBuffer_.append(chunk, got);
        // With "help\nunb" in the buffer, "help\n" is cut off and answered while "unb" waits for
        // the next chunk. The newline stays on the line because answer() requires it.
        qsizetype end = 0;
        while ((end = consoleBuffer_.indexOf('\n')) >= 0) {
            const QByteArray line = consoleBuffer_.left(end + 1);
            consoleBuffer_.remove(0, end + 1);
            // Pressing Enter on an empty console line prints nothing, whereas an empty line over
            // the socket gets an answer.
            if (!line.trimmed().isEmpty())
                print(answer(line));
        }
        if (consoleBuffer_.size() > kMaxLineBytes) {
            consoleBuffer_.clear();
            print(QStringLiteral("line too long"));
        }
    });
}

// The timeout applies to each wait separately, so connecting and reading together can take longer.
// None also covers a connection that closes before a full line has come back.
std::optional<QString> DevAdminChannel::send(const QString &folder, const QString &line, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(folder).filePath(QString::fromLatin1(kAdminSocketName)));
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    // simplified() turns line breaks inside the text into blanks, so it cannot arrive as two
    // commands; runs of blanks shrink to one as well.
    socket.write(line.simplified().toUtf8() + '\n');
    socket.flush();
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

} // namespace orvane

#include "moc_dev_admin_channel.cpp"
