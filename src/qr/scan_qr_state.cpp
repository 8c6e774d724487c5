/*
 * Holds the scan page's result and decides what each picture leads to. Camera frames, picked files
 * and pasted pictures pass through a reader from ports_, and the resulting texts end in detect,
 * which either stores the answer and emits accepted or leaves a hint. The first answer is final:
 * done() is checked on entry and again before a late result is used, since another source may have
 * answered meanwhile. The reads are coroutines that can outlive the object, so a QPointer is
 * tested before members are touched after a wait.
 */
#include "qr/scan_qr_state.h"

#include "chat/composer/pick_local_file.h"
#include "core/base/brand.h"
#include "media/bounded_file_read.h"
#include "media/host_channel.h"
#include "media/media_limits.h"
#include "qr/qr_scan_reader.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace orvane {

// "Photo.JPEG" gives ".jpeg"; "scan.tiff", "scan." and "scan" give ".jpg".
QString scanImageSuffix(const QString &fileName)
{
    static const QSet<QString> known{QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                     QStringLiteral(".webp"), QStringLiteral(".gif"),  QStringLiteral(".bmp"),
                                     QStringLiteral(".heic"), QStringLiteral(".heif")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return QStringLiteral(".jpg");
    const QString suffix = fileName.mid(dot).toLower();
    return known.contains(suffix) ? suffix : QStringLiteral(".jpg");
}

QString scanInvalidHint() { return QStringLiteral("不是有效的 ") + BrandCopy::welcomeName() + QStringLiteral(" 二维码"); }

// Fills each empty port, so the read methods can call them unchecked.
ScanQrState::ScanQrState(ScanQrPorts ports, QObject *parent) : QObject(parent), ports_(std::move(ports))
{
    if (!ports_.pick) {
        ports_.pick = [](QString accept) {
            return pickLocalFile(std::make_shared<QtFileDialogPort>(), std::optional<QString>(std::move(accept)));
        };
    }
    if (!ports_.readFile)
        ports_.readFile = &scanQrFile;
    if (!ports_.readImage)
        ports_.readImage = &scanQrImage;
    if (!ports_.readBytes)
        ports_.readBytes = &scanQrBytes;
    if (!ports_.clock)
        ports_.clock = &monotonicClock();
}

ScanQrState::~ScanQrState() = default;

void ScanQrState::detect(const QStringList &texts)
{
    if (done())
        return;
    std::optional<QString> firstText;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        if (std::optional<OvixQr> qr = parseOvixQr(text)) {
            // Stored before the signals, so done() already holds for whatever they call.
            answer_ = *qr;
            Q_EMIT changed();
            Q_EMIT accepted(*qr);
            return;
        }
        if (!firstText)
            firstText = text;
    }
    if (firstText)
        reject(*firstText);
}

void ScanQrState::detectPicture(const QStringList &texts)
{
    // A chosen picture without text gets a hint; camera frames go straight to detect, where the
    // same case stays silent.
    const bool anyText = std::any_of(texts.begin(), texts.end(), [](const QString &text) { return !text.isEmpty(); });
    if (!anyText) {
        setHint(kScanNoCode);
        return;
    }
    detect(texts);
}

void ScanQrState::reject(const QString &text)
{
    const Instant now = ports_.clock->nowMicros();
    // A repeat does not renew the time: after a refusal at 0 s the same text is ignored at 1 s and
    // refused again at 2 s. Another text is refused at once.
    if (lastRejected_ == text && lastRejectedAt_ && now - *lastRejectedAt_ < kScanRejectQuietMicros)
        return;
    lastRejected_ = text;
    lastRejectedAt_ = now;
    setHint(scanInvalidHint());
}

void ScanQrState::setHint(const QString &text)
{
    hint_ = text;
    Q_EMIT changed();
}

QCoro::Task<void> ScanQrState::readAlbum()
{
    if (done() || albumBusy_)
        co_return;
    const QPointer<ScanQrState> self(this);
    albumBusy_ = true;
    Q_EMIT changed();
    QString temp;
    std::optional<QString> outcome; // the hint to set, when the read ends without an answer
    try {
        // A copy in the coroutine, since ports_ may be destroyed during the wait.
        const ScanPick pick = ports_.pick;
        const std::optional<PickedLocalFile> picked = co_await pick(QStringLiteral("image/*"));
        if (self && picked && !done()) {
            QByteArray bytes;
            if (picked->bytes) {
                bytes = *picked->bytes;
            } else if (!picked->path.isEmpty()) {
                // A picture larger than any the chat would send is not read at all.
                const media::BoundedFileRead read =
                    co_await media::readFileBounded(picked->path, media::kOriginalImageMaxBytes);
                // Over the limit, bytes stays empty and ends in the no-code hint below.
                if (!read.over)
                    bytes = read.bytes;
            }
            // No temporary file exists yet, so leaving here skips no cleanup.
            if (!self)
                co_return;
            if (bytes.isEmpty()) {
                outcome = kScanNoCode;
            } else {
                temp = writeScanTempImage(bytes, scanImageSuffix(picked->name));
                const auto readFile = ports_.readFile;
                const std::optional<QStringList> texts = co_await readFile(temp);
                if (self && !done()) {
                    if (!texts)
                        outcome = kScanNoCode;
                    else
                        detectPicture(*texts);
                }
            }
        }
    } catch (const media::HostChannelMissing &) {
        outcome = kScanAlbumUnsupported;
    } catch (const std::exception &) {
        outcome = kScanNoCode;
    }
    // Runs before the check of self, so the file is removed even when the state was destroyed
    // during the read.
    if (!temp.isEmpty())
        deleteScanTempImage(temp);
    if (!self)
        co_return;
    albumBusy_ = false;
    // Set directly rather than through setHint: the changed below covers both hint and busy flag.
    if (outcome && !done())
        hint_ = *outcome;
    Q_EMIT changed();
}

QCoro::Task<void> ScanQrState::readPicture(QImage image)
{
    if (done() || albumBusy_)
        co_return;
    if (image.isNull()) {
        setHint(kScanNoCode);
        co_return;
    }
    const QPointer<ScanQrState> self(this);
    albumBusy_ = true;
    Q_EMIT changed();
    // Brought down in the worker, never on the window's thread.
    const auto readImage = ports_.readImage;
    const QStringList texts = co_await readImage(std::move(image));
    if (!self)
        co_return;
    // Cleared before detectPicture, whose signals would otherwise show the page as busy.
    albumBusy_ = false;
    if (!done())
        detectPicture(texts);
    Q_EMIT changed();
}

QCoro::Task<void> ScanQrState::readPictureBytes(QByteArray bytes)
{
    if (done() || albumBusy_)
        co_return;
    if (bytes.isEmpty() || bytes.size() > media::kOriginalImageMaxBytes) {
        setHint(kScanNoCode);
        co_return;
    }
    const QPointer<ScanQrState> self(this);
    albumBusy_ = true;
    Q_EMIT changed();
    const auto readBytes = ports_.readBytes;
    std::optional<QStringList> texts;
    try {
        texts = co_await readBytes(std::move(bytes));
    } catch (const std::exception &) {
        // A failed read is treated like an unreadable picture.
        texts.reset();
    }
    if (!self)
        co_return;
    albumBusy_ = false;
    if (!done()) {
        if (texts)
            detectPicture(*texts);
        else
            hint_ = kScanNoCode;
    }
    Q_EMIT changed();
}

QCoro::Task<void> ScanQrState::offerFrame(std::function<QImage()> frame)
{
    // frameBusy_ is separate from albumBusy_, so the camera goes on being read while a picked
    // picture is.
    if (done() || frameBusy_ || !frame)
        co_return;
    QImage picture = frame();
    // Tested before the flag is set; a null picture leaves the next frame free to be taken.
    if (picture.isNull())
        co_return;
    const QPointer<ScanQrState> self(this);
    frameBusy_ = true;
    const auto readImage = ports_.readImage;
    const QStringList texts = co_await readImage(std::move(picture));
    if (!self)
        co_return;
    frameBusy_ = false;
    detect(texts);
}

} // namespace orvane

#include "moc_scan_qr_state.cpp"
