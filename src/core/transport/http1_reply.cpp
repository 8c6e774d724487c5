/*
 * Runs one HTTP request over its own socket and presents the answer as a QNetworkReply. A queued
 * start() connects, writeRequest() sends the request, and the socket's signals gather bytes in
 * in_, which take() parses into a head and then body pieces. deliver() moves those to ready_,
 * where readData() picks them up, and succeed() or fail() ends the reply. stage_ guards these
 * steps: it runs from Connecting through Head and Body to Done, and a followed redirect sets it
 * back to Connecting. Slots may abort or delete the reply during a signal, so take(), deliver()
 * and the ending methods hold a QPointer to it.
 */
#include "core/transport/http1_reply.h"

#include "core/transport/http1_head.h"

#include <QMetaObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// The count is raised before the comparison, so the 50th redirect is still followed and the 51st
// fails the reply.
constexpr int kMaxRedirects = 50;

QNetworkReply::NetworkError http1SocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// The error Qt's own replies report with a 4xx or 5xx status.
QNetworkReply::NetworkError http1StatusError(int status)
{
    switch (status) {
    case 400:
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default:
        // Statuses without a case of their own: 502 becomes UnknownServerError, 429
        // UnknownContentError, and anything below 400 is no error.
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
    }
}

QByteArray http1Verb(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    // Without the attribute the verb is empty, which start() refuses through http1Token().
    default: return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// Verbs and header names go into the request as they are, so a space, colon or line break in one
// would change how the request is read.
bool http1Token(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool http1SafeValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

bool http1SameOrigin(const QUrl &a, const QUrl &b)
{
    const int port = a.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(port) == b.port(port);
}

} // namespace

void limitReplyBody(QNetworkReply *reply, qint64 maxBytes)
{
    // Any other kind of reply gives a null cast and is left without this limit.
    if (auto *own = qobject_cast<Http1Reply *>(reply))
        own->setBodyLimit(maxBytes);
}

bool replyBodyTooLarge(const QNetworkReply &reply)
{
    const auto *own = qobject_cast<const Http1Reply *>(&reply);
    return own && own->bodyTooLarge();
}

Http1Reply::Http1Reply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                       std::optional<QByteArray> body, QNetworkRequest::RedirectPolicy policy, QObject *parent)
    : QNetworkReply(parent), verb_(http1Verb(operation, request)), body_(std::move(body)), policy_(policy)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered, so that QIODevice keeps no second copy of the body: what is unread lives in
    // ready_, which bytesAvailable() adds in.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The caller connects to the reply after it is handed back.
    QMetaObject::invokeMethod(this, &Http1Reply::start, Qt::QueuedConnection);
}

Http1Reply::~Http1Reply() { dropSocket(); }

qint64 Http1Reply::bytesAvailable() const { return ready_.size() + QNetworkReply::bytesAvailable(); }

qint64 Http1Reply::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, ready_.size());
    // 0 tells the reader that more may come, -1 that the body has ended. A finished reply still
    // hands out what is left in ready_ first.
    if (n == 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, ready_.constData(), size_t(n));
    // Emptied, it lets its memory go rather than keep it beside the reader's copy.
    if (n == ready_.size())
        ready_.clear();
    else
        ready_.remove(0, n);
    return n;
}

void Http1Reply::setBodyLimit(qint64 maxBytes)
{
    // Kept here as well, because applyHead() replaces replyBody_ with a new one built with this
    // limit; setLimit() reaches a body already being read.
    bodyLimit_ = maxBytes;
    replyBody_.setLimit(maxBytes);
}

void Http1Reply::abort()
{
    // Emits errorOccurred and finished before it returns; on a reply that has already ended it
    // does nothing.
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void Http1Reply::start()
{
    // abort() may have been called before the queued call ran, or from a slot on redirected().
    if (stage_ == Stage::Done)
        return;
    const QUrl target = url();
    const QString scheme = target.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) || target.host().isEmpty())
        return fail(ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
    if (!http1Token(verb_))
        return fail(ProtocolInvalidOperationError, QStringLiteral("not a request method"));
    if (secure) {
        if (!QSslSocket::supportsSsl())
            return fail(SslHandshakeFailedError, QStringLiteral("TLS is not available"));
        auto ssl = std::make_unique<QSslSocket>();
        ssl->setSslConfiguration(request().sslConfiguration());
        ssl->setPeerVerifyName(target.host());
        // Over TLS the request waits for encrypted(), not connected(), so nothing of it is sent
        // before the handshake is done. A slot on encrypted() may delete the reply, hence the
        // check before going on.
        connect(ssl.get(), &QSslSocket::encrypted, this, [this] {
            QPointer<Http1Reply> self(this);
            Q_EMIT encrypted();
            if (self)
                writeRequest();
        });
        socket_ = std::move(ssl);
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        connect(socket_.get(), &QTcpSocket::connected, this, &Http1Reply::writeRequest);
    }
    // Connected before the connection attempt begins, so that an error raised while it starts is
    // not missed.
    connect(socket_.get(), &QTcpSocket::readyRead, this, &Http1Reply::onReadable);
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, &Http1Reply::onWritten);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, &Http1Reply::onSocketError);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &Http1Reply::onClosed);
    if (secure)
        static_cast<QSslSocket *>(socket_.get())->connectToHostEncrypted(target.host(), quint16(target.port(443)));
    else
        socket_->connectToHost(target.host(), quint16(target.port(80)));
}

void Http1Reply::writeRequest()
{
    // A slot on encrypted() may have aborted the reply, which leaves the stage at Done and no
    // socket.
    if (stage_ != Stage::Connecting || !socket_)
        return;
    const QUrl target = url();
    QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (target.hasQuery())
        path += '?' + target.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 address needs brackets to set it apart from the port: "::1" on port 8080 is sent as
    // "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool secure = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (target.port() != -1 && target.port() != (secure ? 443 : 80))
        host += ':' + QByteArray::number(target.port());

    QByteArray head = verb_ + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    const QNetworkRequest &asked = request();
    for (const QByteArray &name : asked.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        // These are written by this method itself. A caller's own copy could contradict the real
        // body size or the one exchange per connection.
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        const QByteArray value = asked.rawHeader(name);
        // Nothing has been written to the socket yet, so a refused header ends the reply without
        // sending part of a request.
        if (!http1Token(name) || !http1SafeValue(value))
            return fail(ProtocolInvalidOperationError, QStringLiteral("a header that would split the request"));
        head += name + ": " + value + "\r\n";
    }
    // Offers the encodings that http1BodyPlan() recognises as compressed; a caller's own choice is
    // left as it is.
    if (!asked.hasRawHeader("accept-encoding"))
        head += "Accept-Encoding: gzip, deflate\r\n";
    if (!asked.hasRawHeader("user-agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    // A body that is present but empty still sends "Content-Length: 0"; no body at all sends no
    // length.
    if (body_)
        head += "Content-Length: " + QByteArray::number(body_->size()) + "\r\n";
    head += "Connection: close\r\n\r\n";

    // The stage and the byte counts are set before the writes, because onWritten() measures its
    // progress against them.
    stage_ = Stage::Head;
    headBytes_ = head.size();
    toWrite_ = head.size() + (body_ ? body_->size() : 0);
    socket_->write(head);
    if (body_ && !body_->isEmpty())
        socket_->write(*body_);
}

void Http1Reply::onWritten(qint64 bytes)
{
    if (stage_ == Stage::Done)
        return;
    written_ += bytes;
    QPointer<Http1Reply> self(this);
    if (body_ && !body_->isEmpty()) {
        // The socket counts head and body together. With a head of 200 bytes and a body of 1000,
        // 150 written gives 0 and no report, 700 gives 500, and 1200 gives 1000.
        const qint64 sent = std::clamp<qint64>(written_ - headBytes_, 0, body_->size());
        if (sent > 0 && sent != lastUpload_) {
            lastUpload_ = sent;
            Q_EMIT uploadProgress(sent, body_->size());
            if (!self || stage_ == Stage::Done)
                return;
        }
    }
    // requestOut_ keeps requestSent() to one emission per connection; followRedirect() clears it
    // for the next one.
    if (!requestOut_ && written_ >= toWrite_) {
        requestOut_ = true;
        Q_EMIT requestSent();
    }
}

void Http1Reply::onReadable()
{
    if (stage_ == Stage::Done || !socket_)
        return;
    // Appended, since a head, a chunk or a compressed piece may be split over several reads.
    in_ += socket_->readAll();
    take();
}

void Http1Reply::onSocketError()
{
    if (stage_ == Stage::Done || !socket_)
        return;
    const QAbstractSocket::SocketError error = socket_->error();
    // A close by the server may be the proper end of a body, so onClosed() decides whether it is
    // an error.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return onClosed();
    // Taken before take(), which may end the reply and drop the socket. If the bytes that had
    // already arrived complete the reply, that result stands and the socket error is not reported.
    const QString text = socket_->errorString();
    in_ += socket_->readAll();
    QPointer<Http1Reply> self(this);
    take();
    if (self && stage_ != Stage::Done)
        fail(http1SocketError(error), text);
}

void Http1Reply::onClosed()
{
    // A close can be announced by both errorOccurred and disconnected; once the first has ended
    // the reply, the second stops here.
    if (stage_ == Stage::Done || !socket_)
        return;
    // What arrived with the close still counts.
    in_ += socket_->readAll();
    QPointer<Http1Reply> self(this);
    take();
    if (!self || stage_ == Stage::Done)
        return;
    if (stage_ == Stage::Body) {
        // This completes a body that runs until the close. One with a declared length or chunks
        // that is still short stays incomplete and falls through to the error below.
        replyBody_.closed();
        if (replyBody_.framed())
            return succeed();
    }
    fail(RemoteHostClosedError, stage_ == Stage::Body
                                    ? QStringLiteral("Connection closed before the whole reply arrived")
                                    : QStringLiteral("Connection closed before a reply arrived"));
}

void Http1Reply::take()
{
    QPointer<Http1Reply> self(this);
    // Loops because an interim head and the final one can arrive in the same read: a 100 head is
    // cut off and the 200 behind it is parsed next. A followed redirect sets the stage to
    // Connecting, which ends the loop.
    while (self && stage_ == Stage::Head) {
        const Http1Head head = readHttp1Head(in_);
        switch (head.read) {
        case Http1Head::Read::More: return;
        case Http1Head::Read::Failed: return fail(ProtocolFailure, head.failure);
        case Http1Head::Read::Interim: in_.remove(0, head.size); break;
        case Http1Head::Read::Final:
            in_.remove(0, head.size);
            applyHead(head);
            break;
        }
    }
    if (!self || stage_ != Stage::Body)
        return;
    // Step by step, each handed out before the next is unpacked, so that a reader that takes
    // the bytes as they come never has much more than a step waiting.
    do {
        QByteArray plain;
        const Http1Body::Fed fed = replyBody_.feed(in_, plain);
        // Checked before delivery, so the piece that crosses the limit is not handed to the
        // reader.
        if (fed == Http1Body::Fed::TooLarge)
            return failTooLarge();
        if (!plain.isEmpty())
            deliver(std::move(plain));
        if (!self || stage_ != Stage::Body)
            return;
        // Reported after delivery, so the reader still gets the bytes unpacked before the fault.
        // The check above comes first because a slot on readyRead may have aborted or deleted the
        // reply.
        if (fed == Http1Body::Fed::Broken)
            return fail(ProtocolFailure, QStringLiteral("The reply's chunked framing is broken"));
        if (fed == Http1Body::Fed::NotUnpacked)
            return fail(ProtocolFailure, QStringLiteral("The reply body does not decompress"));
    } while (replyBody_.pending());
    // The loop body runs at least once even with in_ empty, so a reply without a body ends here
    // straight after its head.
    if (replyBody_.framed())
        succeed();
}

void Http1Reply::applyHead(const Http1Head &head)
{
    // Comes before any header is set, so the headers of a redirect that is followed do not show up
    // on the final reply.
    if (followRedirect(head))
        return;
    for (const auto &[name, value] : head.headers)
        setRawHeader(name, value);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, head.status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(head.reason));
    const QByteArray location = head.value("location");
    // Set for a redirect that was not followed, so the caller can act on it. The target is as the
    // server sent it and may be relative.
    if (head.status >= 300 && head.status < 400 && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));

    const Http1BodyPlan plan = http1BodyPlan(head, verb_ == "HEAD");
    if (!plan.sound)
        return fail(ProtocolFailure, QStringLiteral("The reply's Content-Length is not one number"));
    // For other framings total_ stays -1, which downloadProgress reports as an unknown size.
    if (plan.mode == Http1Framing::Mode::Length)
        total_ = plan.length;
    replyBody_ = Http1Body(plan, bodyLimit_);
    // Asked before any body byte is fed, so a reply can be refused on its head alone.
    if (replyBody_.pastLimit())
        return failTooLarge();
    // Set before the signal: a slot that aborts moves the stage to Done, and that must not be
    // overwritten.
    stage_ = Stage::Body;
    Q_EMIT metaDataChanged();
}

// Follows a redirect the policy allows; the Authorization header stays with its origin.
bool Http1Reply::followRedirect(const Http1Head &head)
{
    // True means the head has been dealt with, by following it or by failing the reply, and
    // applyHead() must stop. False hands the 3xx reply to the caller as it is, body included.
    const int status = head.status;
    const QByteArray location = head.value("location");
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || location.isEmpty() || policy_ == QNetworkRequest::ManualRedirectPolicy
        || policy_ == QNetworkRequest::UserVerifiedRedirectPolicy)
        return false;
    const QUrl from = url();
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (policy_ == QNetworkRequest::SameOriginRedirectPolicy && !http1SameOrigin(from, to))
        return false;
    // Moving up from http to https passes this policy; moving down does not.
    if (policy_ == QNetworkRequest::NoLessSafeRedirectPolicy && from.scheme().toLower() == QLatin1String("https")
        && scheme == QLatin1String("http"))
        return false;
    if (++redirects_ > kMaxRedirects) {
        fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
        return true;
    }
    QNetworkRequest next = request();
    // Here the request is repeated as a GET without its body. 307 and 308 keep verb and body,
    // which is why body_ is held after it has been written.
    if (status == 303 || ((status == 301 || status == 302) && verb_ == "POST")) {
        verb_ = "GET";
        body_.reset();
        next.setRawHeader("Content-Type", QByteArray());
    }
    // Compared with the hop just left. The changed request is stored, so a header removed here
    // stays away on later hops, even back at the first origin.
    if (!http1SameOrigin(from, to))
        next.setRawHeader("Authorization", QByteArray());
    next.setUrl(to);
    setRequest(next);
    setUrl(to);
    // The old socket goes before the counters are reset, so none of its signals can reach the new
    // exchange. Clearing in_ discards whatever arrived of the redirect's own body.
    dropSocket();
    in_.clear();
    written_ = 0;
    lastUpload_ = -1;
    requestOut_ = false;
    // writeRequest() does nothing in any other stage, so this must be set before start().
    stage_ = Stage::Connecting;
    Q_EMIT redirected(to);
    start();
    return true;
}

void Http1Reply::deliver(QByteArray bytes)
{
    received_ += bytes.size();
    ready_.append(bytes);
    QPointer<Http1Reply> self(this);
    Q_EMIT readyRead();
    // received_ counts unpacked bytes while the declared length counts packed ones, so for a
    // compressed body the total is given as unknown (-1).
    if (self && stage_ != Stage::Done)
        Q_EMIT downloadProgress(received_, replyBody_.compressed() ? -1 : total_);
}

void Http1Reply::succeed()
{
    // The framing can be complete while the compressed stream inside it is cut short; that is a
    // failure, not a shorter body.
    if (!replyBody_.unpackedWhole())
        return fail(ProtocolFailure, QStringLiteral("The compressed reply body ends early"));
    // Set before any signal, so that an abort() from a slot finds the reply ended and changes
    // nothing.
    stage_ = Stage::Done;
    dropSocket();
    QPointer<Http1Reply> self(this);
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 4xx or 5xx reply arrived whole: it carries an error, yet its body stays readable and
    // finished() still follows.
    if (const NetworkError error = http1StatusError(status); error != NoError) {
        setError(error, QStringLiteral("Server replied: %1").arg(status));
        Q_EMIT errorOccurred(error);
        if (!self)
            return;
    }
    setFinished(true);
    Q_EMIT readChannelFinished();
    if (self)
        Q_EMIT finished();
}

void Http1Reply::fail(NetworkError code, const QString &text)
{
    // The first ending wins; later failures change neither the error nor the signals sent. Body
    // bytes already in ready_ stay readable.
    if (stage_ == Stage::Done)
        return;
    stage_ = Stage::Done;
    dropSocket();
    setError(code, text);
    setFinished(true);
    QPointer<Http1Reply> self(this);
    Q_EMIT errorOccurred(code);
    if (self)
        Q_EMIT finished();
}

// Past the body limit: what was not read yet goes, and nothing more is read.
void Http1Reply::failTooLarge()
{
    if (stage_ == Stage::Done)
        return;
    // Set before fail(), so that slots on its signals can already ask replyBodyTooLarge().
    tooLarge_ = true;
    ready_.clear();
    ready_.squeeze();
    in_.clear();
    in_.squeeze();
    fail(UnknownContentError, QStringLiteral("The reply body is larger than %1 bytes").arg(bodyLimit_));
}

void Http1Reply::dropSocket()
{
    if (!socket_)
        return;
    // socket_ is emptied first, so code that runs during the teardown sees no socket.
    // Disconnecting before abort() keeps the resulting close from reaching onClosed() as if the
    // server had ended the reply.
    QTcpSocket *socket = socket_.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater(); // perhaps inside one of its own signals
}

} // namespace orvane

#include "moc_http1_reply.cpp"
