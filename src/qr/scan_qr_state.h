#pragma once

#include "core/base/ovix_qr.h"
#include "core/base/time_source.h"
#include "media/files/picked_local_file.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

// Picks one picture; `accept` is "image/*". None when the user chose nothing.
using ScanPick = std::function<QCoro::Task<std::optional<PickedLocalFile>>(QString accept)>;

// Where the scan page's pictures come from and how they are read; tests hand in their own.
struct ScanQrPorts
{
    // The desktop's open dialog when none.
    ScanPick pick;
    // scanQrFile and scanQrImage when none.
    std::function<QCoro::Task<std::optional<QStringList>>(QString path)> readFile;
    std::function<QCoro::Task<QStringList>(QImage image)> readImage;
    // scanQrBytes when none.
    std::function<QCoro::Task<std::optional<QStringList>>(QByteArray bytes)> readBytes;
    // The 2 s between repeated refusals; the monotonic clock when none.
    Clock *clock = nullptr;
};

inline const QString kScanNoCode = QStringLiteral("没有识别到二维码");
inline const QString kScanAlbumUnsupported = QStringLiteral("当前无法从相册识别");
inline constexpr qint64 kScanRejectQuietMicros = 2'000'000;

// The suffix a picked picture's temporary copy gets: its own extension, lower-cased, when it
// is a picture type the reader knows, else ".jpg".
QString scanImageSuffix(const QString &fileName);

// "不是有效的 " + the brand's welcome name + " 二维码".
QString scanInvalidHint();

// The scan page's state: codes from the album, the clipboard or the camera are checked against
// the product's own forms; the first valid one answers the page, others set the hint. Scanned
// texts are never opened, shown or logged: they only ever reach parseOvixQr.
class ScanQrState final : public QObject
{
    Q_OBJECT
public:
    explicit ScanQrState(ScanQrPorts ports = {}, QObject *parent = nullptr);
    ~ScanQrState() override;

    bool done() const { return answer_.has_value(); }
    const std::optional<OvixQr> &answer() const { return answer_; }
    bool albumBusy() const { return albumBusy_; }
    bool frameBusy() const { return frameBusy_; }
    const std::optional<QString> &hint() const { return hint_; }
    std::optional<Instant> lastRejectedAt() const { return lastRejectedAt_; }

    // The codes of one capture, in order: the first valid one is accepted, else the first
    // non-empty one is refused; no text at all changes nothing.
    void detect(const QStringList &texts);
    // "相册": one picked picture, through a temporary file that is always removed.
    QCoro::Task<void> readAlbum();
    // A pasted picture this process put on the clipboard, already decoded.
    QCoro::Task<void> readPicture(QImage image);
    // A pasted picture as another program offers it, encoded: read like a file, through the
    // bounded decoder in a worker; more than kOriginalImageMaxBytes is not read at all.
    QCoro::Task<void> readPictureBytes(QByteArray bytes);
    // A camera frame, converted to a picture only when it is taken: read off the UI thread one
    // at a time; frames that come meanwhile are dropped unconverted.
    QCoro::Task<void> offerFrame(std::function<QImage()> frame);

Q_SIGNALS:
    void changed();
    void accepted(const orvane::OvixQr &qr);

private:
    // Walks the codes of a picture the user chose: nothing at all is "没有识别到二维码".
    void detectPicture(const QStringList &texts);
    void reject(const QString &text);
    void setHint(const QString &text);

    ScanQrPorts ports_;
    std::optional<OvixQr> answer_;
    bool albumBusy_ = false;
    bool frameBusy_ = false;
    std::optional<QString> hint_;
    std::optional<QString> lastRejected_;
    std::optional<Instant> lastRejectedAt_;
};

} // namespace orvane
