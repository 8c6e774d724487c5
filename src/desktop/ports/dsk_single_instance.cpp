#include "desktop/ports/dsk_single_instance.h"

#include "desktop/host/desktop_host.h"

#include <QCoreApplication>
#include <QCoro/QCoroLocalSocket>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace orvane {

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kRaisedAnswer = QByteArrayLiteral("raised\n");

QString userLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

DskLockedSingleInstance::DskLockedSingleInstance(QString folder, QString name)
    : folder_(std::move(folder)), name_(std::move(name))
{
}

DskLockedSingleInstance::~DskLockedSingleInstance() = default;

QString DskLockedSingleInstance::folder() const
{
    return folder_.isEmpty() ? userLockFolder() : folder_;
}

QString DskLockedSingleInstance::lockPath() const
{
    return QDir(folder()).filePath(name_ + QStringLiteral(".instance.lock"));
}

QString DskLockedSingleInstance::socketPath() const
{
    return QDir(folder()).filePath(name_ + QStringLiteral(".instance.sock"));
}

QCoro::Task<bool> DskLockedSingleInstance::acquire()
{
    if (!takeFlag())
        co_return false;
    const QString path = lockPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    // A lock left by a process that has died is taken over (QLockFile checks the holder's id).
    if (!lock->tryLock(0)) {
        dropFlag(); // this engine holds nothing
        heldElsewhere_ = lock->error() == QLockFile::LockFailedError;
        co_return false;
    }
    lock_ = std::move(lock);
    listen();
    co_return true;
}

void DskLockedSingleInstance::listen()
{
    // The lock is ours: a socket file still there is a dead holder's.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        server_.reset(); // a later start then finds no one to hand over to, and ends all the same
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket *peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                // Nothing but the one request is understood; anything longer is cut off.
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > kRaiseRequest.size())
                        peer->abort();
                    return;
                }
                if (peer->readLine(kRaiseRequest.size() + 1) == kRaiseRequest) {
                    if (raise_)
                        raise_();
                    peer->write(kRaisedAnswer);
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
}

void DskLockedSingleInstance::release()
{
    server_.reset();
    lock_.reset();
}

QCoro::Task<bool> DskLockedSingleInstance::handOver()
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath());
    if (!co_await qCoro(socket.get()).waitForConnected(kHandOverLimit))
        co_return false;
    socket->write(kRaiseRequest);
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= kRaisedAnswer.size()) {
        if (!socket->bytesAvailable() && !co_await qCoro(socket.get()).waitForReadyRead(kHandOverLimit))
            break;
        answer += socket->readAll();
    }
    co_return answer == kRaisedAnswer;
}

std::shared_ptr<DskLockedSingleInstance> dskProcessInstance()
{
    static const std::shared_ptr<DskLockedSingleInstance> instance = [] {
        const QString profile = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        const QByteArray tag = QCryptographicHash::hash(profile.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        auto made = std::make_shared<DskLockedSingleInstance>(QString(), QStringLiteral("orvane-") + QString::fromLatin1(tag));
        // The socket is let go while the application object still exists.
        qAddPostRoutine([] { dskProcessInstance()->release(); });
        return made;
    }();
    return instance;
}

QCoro::Task<bool> dskClaimProgramInstance(std::shared_ptr<DskLockedSingleInstance> instance)
{
    if (!dskDesktopHost() || !instance)
        co_return true;
    if (co_await instance->acquire())
        co_return true;
    // Claimed by this process already, or a lock that cannot be made at all (an unwritable
    // folder): the program runs, as it would without the lock.
    if (instance->held() || !instance->heldElsewhere())
        co_return true;
    co_await instance->handOver();
    co_return false;
}

} // namespace orvane
