/*
 * Carries a client's requests to a WireSession in the same process and returns the answers as
 * coroutine results. call() files a Pending under a fresh id and waits; the session's output is
 * queued on the event loop, where take() matches an answer to its id and wakes the caller, or
 * hands a push to the sink. upload() and download() skip the frames and use the service's file
 * store directly. All three wait through waits_, which the destructor closes.
 */
#include "imsdk_standin/in_process_link.h"

#include "core/async/one_shot.h"
#include "core/async/sleep.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_push.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

namespace orvane {

// Shared by the map and the waiting call(), so the answer outlives the removal of the map entry.
struct InProcessLink::Pending
{
    OneShot shot;
    WireAnswer answer;
};

namespace {
WireAnswer inProcessUnreachable()
{
    return WireAnswer::failure(nimcode::kNotConnected, QStringLiteral("IM service not reachable"));
}
} // namespace

InProcessLink::InProcessLink(std::shared_ptr<ImServiceSide> service, TimerSource &timers)
    : service_(std::move(service)), timers_(timers)
{
}

// The waits end first, then the session leaves the service.
InProcessLink::~InProcessLink()
{
    waits_.close();
    session_.reset();
}

// Runs at the start of each call(), so a link opens its session on first use and again after
// drop(). nextId_ runs on across sessions: a late answer from an earlier session can't match a
// newer call.
void InProcessLink::ensureSession()
{
    if (session_)
        return;
    // A guarded pointer instead of this: it turns null with the link, so later frames are ignored.
    QPointer<InProcessLink> self(this);
    WireSession::Output output;
    output.send = [self](QByteArray frame) {
        if (!self)
            return;
        // Never inside the service's handling: a socket would deliver it later too.
        QMetaObject::invokeMethod(
            self.data(), [self, frame] { if (self) self->take(frame); }, Qt::QueuedConnection);
    };
    // Queued because the session must not be destroyed inside close, and breakConnection()
    // destroys it.
    output.close = [self](QString) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->breakConnection(); }, Qt::QueuedConnection);
    };
    session_ = std::make_unique<WireSession>(service_, std::move(output));
    // The hello uses up an id but files no Pending. On a new link it takes 1 and the first call
    // gets 2.
    session_->receive(wireRequestText(nextId_++, QStringLiteral("hello"), Json{{"version", kWireProtocolVersion}}));
}

QCoro::Task<WireAnswer> InProcessLink::call(QString method, Json params)
{
    ensureSession();
    const qint64 id = nextId_++;
    auto pending = std::make_shared<Pending>(Pending{waits_.open(), {}});
    // Filed before the frame goes out, so the answer finds its entry.
    pending_[id] = pending;
    session_->receive(wireRequestText(id, method, params));
    co_await pending->shot; // AbandonedError once this link goes away
    co_return pending->answer;
}

void InProcessLink::take(const QByteArray &text)
{
    const std::optional<WireFrame> frame = parseWireFrame(text);
    if (!frame)
        return;
    if (frame->kind == WireFrame::Kind::Answer) {
        const auto found = pending_.find(frame->id);
        if (found == pending_.end())
            return; // the hello, or a call given up when the connection broke
        const std::shared_ptr<Pending> pending = found->second;
        pending_.erase(found);
        // The answer has to be in place before settle(), since the woken call reads it from the
        // same Pending.
        pending->answer = frame->answer;
        pending->shot.settle();
    } else if (frame->kind == WireFrame::Kind::Push && sink()) {
        readWirePush(frame->name, frame->body, *sink());
    }
}

QCoro::Task<NimResult<QString>> InProcessLink::upload(QByteArray bytes, QString name, QString scene,
                                                      std::shared_ptr<LinkUpload> control)
{
    using Answer = NimResult<QString>;
    // Reports 25, 50, 75 and 100 over four waits of 20 ms. Cancellation and sign-in are checked
    // after each wait, as both can change while the coroutine is suspended. The file is stored
    // only after the last step, so an upload that fails midway leaves nothing behind; a cancel
    // made during the report of 100 comes too late.
    for (int step = 1; step <= 4; ++step) {
        co_await sleepFor(timers_, kUploadStep, &waits_);
        if (control->cancelled)
            co_return Answer::failure(nimcode::kCancelled, QStringLiteral("upload cancelled"));
        if (!session_ || session_->account().isEmpty())
            co_return Answer::failure(nimcode::kNotLoggedIn, nimcode::notLoggedInText());
        if (control->progress)
            control->progress(step * 25);
    }
    co_return Answer::success(service_->files().store(bytes, name, scene));
}

// Needs a session but, unlike upload(), no signed-in account. The session is checked after the
// wait because it may be dropped meanwhile.
QCoro::Task<NimResult<QByteArray>> InProcessLink::download(QString url)
{
    using Answer = NimResult<QByteArray>;
    co_await sleepFor(timers_, std::chrono::milliseconds(0), &waits_);
    if (!session_)
        co_return Answer::failure(nimcode::kNotConnected, QStringLiteral("IM service not reachable"));
    const ServiceFiles::File *file = service_->files().find(url);
    if (!file)
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    co_return Answer::success(file->bytes);
}

bool InProcessLink::ownsFileUrl(const QString &url) const
{
    // The storage's own host is where every address it gives out starts.
    const QUrl base(service_->files().baseUrl(), QUrl::StrictMode);
    const QUrl target(url, QUrl::StrictMode);
    if (!base.isValid() || !target.isValid() || target.host().isEmpty())
        return false;
    // A missing port counts as the scheme's default, so with an https base, port 443 and no port
    // match but 8443 does not. One default serves both sides because the schemes must be equal as
    // well.
    const int defaultPort = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return target.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
           && target.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && target.port(defaultPort) == base.port(defaultPort);
}

void InProcessLink::drop()
{
    session_.reset();
    // The map is emptied before any call is woken, so a caller that starts a new call at once
    // doesn't alter the map being walked.
    for (auto &[id, pending] : std::exchange(pending_, {})) {
        pending->answer = inProcessUnreachable();
        pending->shot.settle();
    }
}

// Emits lost() last, when the session is gone and the waiting calls are settled. Without a session
// it emits nothing, whereas drop() never does.
void InProcessLink::breakConnection()
{
    if (!session_)
        return;
    drop();
    Q_EMIT lost();
}

} // namespace orvane

#include "moc_in_process_link.cpp"
