#include "update/download/update_body_transfer.h"

#include "core/transport/reply_body_limit.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace orvane {

namespace {

constexpr qint64 kUpdateCutMargin = qint64(1) << 20;

} // namespace

UpdateBodyTransfer::UpdateBodyTransfer(QNetworkReply *reply, TimerSource &timers, std::chrono::milliseconds limit,
                                       QObject *parent)
    : QObject(parent), reply_(reply), limit_(limit)
{
    timer_ = timers.createTimer([this] { onLimitPassed(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &UpdateBodyTransfer::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateBodyTransfer::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateBodyTransfer::onFinished);
    // The request and its head share one limit.
    timer_->start(limit_);
}

UpdateBodyTransfer::~UpdateBodyTransfer() { stop(); }

QByteArray UpdateBodyTransfer::header(const QByteArray &name) const
{
    return reply_ ? reply_->rawHeader(name) : QByteArray();
}

qint64 UpdateBodyTransfer::contentLength() const
{
    const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    return length.isValid() ? length.toLongLong() : -1;
}

void UpdateBodyTransfer::takeBody(std::unique_ptr<QFile> sink, qint64 cap, OnChunk onChunk)
{
    if (taking_ || ending_ != Ending::Pending)
        return;
    taking_ = true;
    sink_ = std::move(sink);
    cap_ = cap;
    onChunk_ = std::move(onChunk);
    // The reply may unpack a little past the cap, so that it is cut here at the cap; beyond
    // that it stops unpacking by itself.
    if (cap >= 0 && reply_)
        limitReplyBody(reply_, cap + kUpdateCutMargin);
    timer_->start(limit_);
    // What came with the head, or the whole body of a reply that is already over.
    onReadyRead();
    if (ending_ == Ending::Pending && replyFinished_)
        onFinished();
}

void UpdateBodyTransfer::stop()
{
    if (timer_)
        timer_->stop();
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater(); // perhaps inside one of its own signals
    }
    sink_.reset();
    if (ending_ == Ending::Pending)
        ending_ = Ending::Failed;
    head_.settle();
    done_.settle();
}

void UpdateBodyTransfer::onHead()
{
    if (status_ > 0 || !reply_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        return;
    status_ = status;
    timer_->stop();
    head_.settle();
}

void UpdateBodyTransfer::onReadyRead()
{
    if (!taking_ || ending_ != Ending::Pending || !reply_)
        return;
    QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty())
        return;
    bool cut = false;
    if (cap_ >= 0 && written_ + chunk.size() > cap_) {
        // Past the size the manifest names: the rest is not ours to store.
        chunk.truncate(qsizetype(cap_ - written_));
        cut = true;
    }
    if (!chunk.isEmpty() && sink_->write(chunk) != chunk.size())
        return end(Ending::Failed);
    written_ += chunk.size();
    timer_->start(limit_);
    QPointer<UpdateBodyTransfer> self(this);
    if (onChunk_)
        onChunk_(written_);
    if (self && cut)
        end(Ending::Cut);
}

void UpdateBodyTransfer::onFinished()
{
    replyFinished_ = true;
    if (!reply_)
        return;
    if (!taking_) {
        // Over before its head was read (refused, unreachable): the head wait ends empty.
        if (status_ == 0) {
            timer_->stop();
            head_.settle();
        }
        return;
    }
    onReadyRead();
    if (ending_ != Ending::Pending || !reply_)
        return;
    // Only a body that arrived whole counts; Qt keeps the status of a reply cut mid-body. One
    // that ran far past the cap was cut by the reply itself.
    if (replyBodyTooLarge(*reply_))
        return end(Ending::Cut);
    end(reply_->error() == QNetworkReply::NoError ? Ending::Whole : Ending::Failed);
}

void UpdateBodyTransfer::onLimitPassed()
{
    if (!taking_) {
        stop(); // no head in time
        return;
    }
    end(Ending::Failed); // the body went quiet
}

void UpdateBodyTransfer::end(Ending ending)
{
    if (ending_ != Ending::Pending)
        return;
    ending_ = ending;
    timer_->stop();
    if (sink_) {
        if (!sink_->flush() && ending == Ending::Whole)
            ending_ = Ending::Failed;
        sink_->close();
        sink_.reset();
    }
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    done_.settle();
}

qint64 contentRangeStart(const QByteArray &value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return -1;
    bool number = false;
    const qint64 start = match.captured(1).toLongLong(&number);
    return number ? start : -1;
}

} // namespace orvane

#include "moc_update_body_transfer.cpp"
