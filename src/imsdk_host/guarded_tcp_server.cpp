#include "imsdk_host/guarded_tcp_server.h"

#include "core/base/time_source.h"

#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr const char *kConnectionWatch = "orvaneConnectionWatch";

// Whether one more descriptor can be had now, which accepting a connection needs.
bool descriptorFree()
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return true;
    }
    return errno != EMFILE && errno != ENFILE;
}

} // namespace

// Lives as a child of its connection: the request limit, and the peer count the connection
// holds until it ends.
class GuardedTcpServer::Watch final : public QObject
{
public:
    Watch(GuardedTcpServer &server, QTcpSocket *socket, QString peer)
        : QObject(socket), server_(&server), peer_(std::move(peer))
    {
        limit_ = server.timers_.createTimer([socket] {
            // A clean close lets a client that kept the connection for reuse tell it apart
            // from a failure; output the client never took is not waited for.
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        });
        hook(socket);
        socket->setProperty(kConnectionWatch, QVariant::fromValue(static_cast<QObject *>(this)));
    }

    static Watch *of(QTcpSocket *socket)
    {
        // Set only by the constructor above, on a socket this object is a child of.
        return socket ? static_cast<Watch *>(socket->property(kConnectionWatch).value<QObject *>()) : nullptr;
    }
    ~Watch() override { release(); }

    void restart()
    {
        if (server_)
            limit_->start(server_->limits_.requestLimit);
    }
    void stop() { limit_->stop(); }
    void hook(QTcpSocket *socket) { connect(socket, &QTcpSocket::disconnected, this, [this] { release(); }); }

private:
    void release()
    {
        limit_->stop();
        if (released_)
            return;
        released_ = true;
        if (server_)
            server_->released(peer_);
    }

    QPointer<GuardedTcpServer> server_;
    QString peer_;
    std::unique_ptr<Timer> limit_;
    bool released_ = false;
};

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, TimerSource &timers, QObject *parent)
    : QTcpServer(parent), limits_(limits), timers_(timers)
{
    resumeTimer_ = timers_.createTimer([this] { resume(); });
    // Room for a burst of clients connecting at once; the kernel caps it further.
    setListenBacklogSize(1024);
    connect(this, &QTcpServer::acceptError, this, &GuardedTcpServer::onAcceptError);
}

GuardedTcpServer::~GuardedTcpServer() = default;

bool GuardedTcpServer::listenGuarded(const QHostAddress &address, quint16 port)
{
    if (!listen(address, port))
        return false;
    for (QSocketNotifier *notifier : findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(this);
    }
    return true;
}

bool GuardedTcpServer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::SockAct || descriptorFree())
        return QTcpServer::eventFilter(watched, event);
    pause();
    return true;
}

QTcpSocket *GuardedTcpServer::nextPendingConnection()
{
    while (QTcpSocket *socket = QTcpServer::nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        int &count = perPeer_[peer];
        if (count >= limits_.maxPerPeer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++count;
        ++open_;
        prepare(socket);
        auto *watch = new Watch(*this, socket, peer);
        watch->restart();
        return socket;
    }
    return nullptr;
}

void GuardedTcpServer::restartRequestLimit(QTcpSocket *socket)
{
    if (Watch *watch = Watch::of(socket))
        watch->restart();
}

void GuardedTcpServer::stopRequestLimit(QTcpSocket *socket)
{
    if (Watch *watch = Watch::of(socket))
        watch->stop();
}

void GuardedTcpServer::watchAgain(QTcpSocket *socket)
{
    if (Watch *watch = Watch::of(socket))
        watch->hook(socket);
}

void GuardedTcpServer::onAcceptError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::SocketResourceError)
        pause();
}

void GuardedTcpServer::pause()
{
    // The waiting connection stays readable, so accepting again at once would only fail
    // again: wait for a connection to close, or a moment.
    pauseAccepting();
    paused_ = true;
    resumeTimer_->start(limits_.acceptPause);
}

void GuardedTcpServer::released(const QString &peer)
{
    --open_;
    if (auto it = perPeer_.find(peer); it != perPeer_.end() && --it.value() <= 0)
        perPeer_.erase(it);
    if (paused_)
        resume();
}

void GuardedTcpServer::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    resumeTimer_->stop();
    resumeAccepting();
}

} // namespace orvane

#include "moc_guarded_tcp_server.cpp"
