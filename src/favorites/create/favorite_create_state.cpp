/*
 * Drives the making of one favourite by hand, from typed fields or a picked file to the server's
 * answer. Setters store what the page types and emit changed. pickAndUpload takes a file through
 * picking, checking, reading and uploading, and leaves its address in uploadedUrl_; submit then
 * checks the selected tab and, for a picture or file, needs that finished upload. Checks made here
 * end in setError, while a failed upload or save goes through fail, which also starts a countdown
 * that blocks submit. The coroutines can outlast the object, so they test a QPointer after their
 * waits.
 */
#include "favorites/create/favorite_create_state.h"

#include "chat/composer/pick_local_file.h"
#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "media/files/picked_file_reading.h"

#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The result is both the kind sent to the server and the key compared with uploadedKind_, so it
// must match what callers pass to pickAndUpload. With no default case, a compiler can warn when a
// new tab is left out.
QString kindOfTab(FavoriteCreateTab tab)
{
    switch (tab) {
    case FavoriteCreateTab::Text:
        return QStringLiteral("text");
    case FavoriteCreateTab::Link:
        return QStringLiteral("link");
    case FavoriteCreateTab::Image:
        return QStringLiteral("image");
    case FavoriteCreateTab::File:
        break;
    }
    return QStringLiteral("file");
}

// The text after the last "." of the name's last "/" segment, lower-cased, "jpeg" as "jpg".
QString extensionOf(const QString &name)
{
    const QString segment = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // No dot, or a dot at the very end, means no extension: "notes" and "notes." give an empty
    // text, while "a.b/Photo.JPEG" gives "jpg".
    if (dot < 0 || dot == segment.size() - 1)
        return {};
    const QString extension = segment.mid(dot + 1).toLower();
    return extension == QLatin1String("jpeg") ? QStringLiteral("jpg") : extension;
}

} // namespace

// Fills in the ports left empty, but not client: both coroutines dereference it, so the caller has
// to supply it.
FavoriteCreateState::FavoriteCreateState(FavoriteCreatePorts ports, QObject *parent)
    : QObject(parent), ports_(std::move(ports))
{
    if (!ports_.timers)
        ports_.timers = &systemTimers();
    if (!ports_.clock)
        ports_.clock = &systemClock();
    if (!ports_.pick) {
        // The closure shares ownership of the dialog port, which therefore lives as long as
        // ports_.pick or a copy of it.
        auto dialogs = std::make_shared<QtFileDialogPort>();
        ports_.pick = [dialogs](QString accept) { return pickLocalFile(dialogs, std::move(accept)); };
    }
    if (!ports_.read)
        ports_.read = [](PickedLocalFile file) { return readPickedBytes(std::move(file), QStringLiteral("file")); };
}

// The ticker goes with the state: a tick never reaches a page that is gone.
FavoriteCreateState::~FavoriteCreateState() = default;

QString FavoriteCreateState::acceptFor(const QString &kind)
{
    return kind == QLatin1String("image")
               ? QStringLiteral("image/jpeg,image/png,image/webp,image/gif,.jpg,.jpeg,.png,.webp,.gif")
               : QStringLiteral(".pdf,.zip,.txt,.md,.docx,.xlsx,application/pdf,application/zip,text/plain");
}

// The first failed check decides the message: extension, then upper limit, then emptiness. The
// limits are inclusive, so a picture of 10485760 bytes passes and one byte more is refused. A kind
// other than "image" is judged by the file rules.
std::optional<QString> FavoriteCreateState::validatePicked(const QString &kind, const QString &name,
                                                           qint64 byteCount)
{
    const QString extension = extensionOf(name);
    if (kind == QLatin1String("image")) {
        static const QStringList allowed = {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp"),
                                            QStringLiteral("gif")};
        if (!allowed.contains(extension))
            return QStringLiteral("图片仅支持 jpg、png、webp、gif");
        if (byteCount > kImageMaxBytes)
            return QStringLiteral("图片不能超过 10MB");
    } else {
        static const QStringList allowed = {QStringLiteral("pdf"), QStringLiteral("zip"), QStringLiteral("txt"),
                                            QStringLiteral("md"),  QStringLiteral("docx"), QStringLiteral("xlsx")};
        if (!allowed.contains(extension))
            return QStringLiteral("文件仅支持 pdf、zip、txt、md、docx、xlsx");
        if (byteCount > kFileMaxBytes)
            return QStringLiteral("文件不能超过 50MB");
    }
    if (byteCount <= 0)
        return QStringLiteral("文件为空");
    return std::nullopt;
}

QString FavoriteCreateState::newClientFavId(Instant now)
{
    const quint32 tail = QRandomGenerator::global()->bounded(999'999u);
    // The tail is padded to six places, so 42 becomes "000042" and the part after the instant
    // keeps its length.
    return QStringLiteral("f") + QString::number(now) + QStringLiteral("%1").arg(tail, 6, 10, QLatin1Char('0'));
}

// Server failures are told apart by status. 401, 413 and 415 get fixed texts; a 400 shows the
// server's own message, or a general one when that is blank. Texts that come from the exception
// itself pass through redact before they are shown.
QString FavoriteCreateState::friendlyError(const std::exception &failure)
{
    if (const auto *core = dynamic_cast<const CoreException *>(&failure)) {
        switch (core->status()) {
        case 401:
            return QStringLiteral("登录已失效，请重新登录");
        case 400: {
            const QString message = redact(core->message().trimmed());
            return message.isEmpty() ? QStringLiteral("请求参数有误") : message;
        }
        case 413:
            return QStringLiteral("文件过大：图片不超过 10MB，其它文件不超过 50MB");
        case 415:
            return QStringLiteral("不支持的文件类型（图片：jpg/png/webp/gif；文件：pdf/zip/txt/md/docx/xlsx）");
        default:
            return redact(core->message());
        }
    }
    if (const auto *own = dynamic_cast<const Failure *>(&failure))
        return redact(own->textForm());
    return redact(QString::fromUtf8(failure.what()));
}

QString FavoriteCreateState::formatBytes(std::optional<qint64> bytes)
{
    if (!bytes)
        return QStringLiteral("—");
    const qint64 n = *bytes;
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n >= 1'048'576)
        return QString::number(double(n) / 1'048'576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString FavoriteCreateState::uploadingText(double progress)
{
    // Progress is a fraction; clamping keeps the line within 0 to 100 if a report overshoots.
    // 0.426 becomes 42.6 and is shown as 43%.
    const double percent = std::clamp(progress * 100.0, 0.0, 100.0);
    return QStringLiteral("上传中… ") + QString::number(qint64(std::llround(percent))) + QStringLiteral("%");
}

void FavoriteCreateState::setTab(FavoriteCreateTab tab)
{
    if (tab_ == tab)
        return;
    tab_ = tab;
    Q_EMIT changed();
}

// Unlike setTab, the four field setters emit even for an unchanged value, so a changed handler
// that calls one of them without a check would set off another round. The text is stored as typed;
// trimming waits until submit.
void FavoriteCreateState::setText(const QString &text)
{
    text_ = text;
    Q_EMIT changed();
}

void FavoriteCreateState::setLinkUrl(const QString &url)
{
    linkUrl_ = url;
    Q_EMIT changed();
}

void FavoriteCreateState::setLinkTitle(const QString &title)
{
    linkTitle_ = title;
    Q_EMIT changed();
}

void FavoriteCreateState::setMediaTitle(const QString &title)
{
    mediaTitle_ = title;
    Q_EMIT changed();
}

// The order sets the priority: a running upload hides the saving text, and both hide the
// countdown.
QString FavoriteCreateState::buttonText() const
{
    if (uploading_)
        return QStringLiteral("上传中…");
    if (submitting_)
        return QStringLiteral("提交中…");
    if (cooldown_ > 0)
        return QStringLiteral("请 ") + QString::number(cooldown_) + QStringLiteral(" 秒后再试");
    return QStringLiteral("保存收藏");
}

// The kind is set when an upload starts and the address when it ends, so both are needed. A
// finished picture does not count for the file tab.
bool FavoriteCreateState::showsUpload(const QString &kind) const
{
    return uploadedKind_ == kind && uploadedUrl_.has_value();
}

void FavoriteCreateState::setError(std::optional<QString> error)
{
    error_ = std::move(error);
    Q_EMIT changed();
}

// For failures that came from the server calls: besides the error line it starts the pause, during
// which submit returns at once.
void FavoriteCreateState::fail(const std::exception &failure)
{
    error_ = friendlyError(failure);
    cooldown_ = kCooldownSeconds;
    armCooldownTicker();
    Q_EMIT changed();
}

void FavoriteCreateState::armCooldownTicker()
{
    // Stopping the earlier timer keeps two countdowns from lowering cooldown_ together.
    if (cooldownTimer_)
        cooldownTimer_->stop();
    cooldownTimer_ = ports_.timers->createTimer([this] { tick(); });
    cooldownTimer_->start(std::chrono::seconds(1));
}

// Restarts the timer by hand while seconds remain. From 10, nine ticks lead down to 1 and the
// tenth sets 0 without a restart, which ends the pause.
void FavoriteCreateState::tick()
{
    if (cooldown_ > 1) {
        --cooldown_;
        cooldownTimer_->start(std::chrono::seconds(1));
    } else {
        cooldown_ = 0;
    }
    Q_EMIT changed();
}

// Fields of an earlier upload are replaced only after the new file has passed both checks, so
// cancelling or a refused file leaves the earlier upload usable.
QCoro::Task<void> FavoriteCreateState::pickAndUpload(QString kind)
{
    if (uploading_ || submitting_)
        co_return;
    setError(std::nullopt);
    // The page may close while the dialog, the read or the upload is pending. After a wait, self
    // has to be tested before members are touched.
    QPointer<FavoriteCreateState> self(this);
    std::optional<PickedLocalFile> picked;
    try {
        auto picking = ports_.pick(acceptFor(kind));
        picked = co_await picking;
    } catch (const std::exception &failure) {
        if (self)
            setError(friendlyError(failure));
        co_return;
    }
    if (!self || !picked)
        co_return;
    if (std::optional<QString> refused = validatePicked(kind, picked->name, pickedByteCount(*picked))) {
        setError(refused);
        co_return;
    }
    QByteArray bytes;
    try {
        auto reading = ports_.read(*picked);
        bytes = co_await reading;
    } catch (const std::exception &) {
        // A file that went away or cannot be read between pick and read: nothing to upload.
        co_return;
    }
    if (!self)
        co_return;
    // The file may have changed since it was picked: the bytes that go are the ones judged.
    if (std::optional<QString> refused = validatePicked(kind, picked->name, bytes.size())) {
        setError(refused);
        co_return;
    }
    uploading_ = true;
    progress_ = 0;
    pickedName_ = picked->name;
    // The old address goes before the new upload starts; otherwise submit could pair the new name
    // with the old file.
    uploadedUrl_.reset();
    uploadedSize_.reset();
    uploadedKind_ = kind;
    // A title the user typed is kept; a blank one takes the file's name.
    if (mediaTitle_.trimmed().isEmpty())
        mediaTitle_ = picked->name;
    error_.reset();
    Q_EMIT changed();

    // Matching by extension needs just the name, so no file has to be opened for it.
    const QString mime = QMimeDatabase().mimeTypeForFile(picked->name, QMimeDatabase::MatchExtension).name();
    try {
        auto uploading = ports_.client->uploadFile(ports_.session.token, bytes, picked->name, mime,
                                                   [self](double sent) {
                                                       if (!self)
                                                           return;
                                                       self->progress_ = sent;
                                                       Q_EMIT self->changed();
                                                   });
        const FileUploadResult result = co_await uploading;
        if (!self)
            co_return;
        uploading_ = false;
        // Set by hand, so the bar ends full whatever the last progress report said.
        progress_ = 1;
        uploadedUrl_ = result.url;
        uploadedSize_ = result.sizeBytes;
        Q_EMIT changed();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        uploading_ = false;
        uploadedUrl_.reset();
        uploadedSize_.reset();
        fail(failure);
    }
}

QCoro::Task<void> FavoriteCreateState::submit()
{
    if (submitting_ || uploading_ || cooldown_ > 0)
        co_return;
    // What the selected tab does not use stays empty and is passed on as absent.
    std::optional<QString> content;
    std::optional<QString> title;
    std::optional<QString> url;
    std::optional<qint64> size;
    const QString kind = kindOfTab(tab_);
    switch (tab_) {
    case FavoriteCreateTab::Text: {
        const QString trimmed = text_.trimmed();
        if (trimmed.isEmpty()) {
            setError(QStringLiteral("请填写文本内容"));
            co_return;
        }
        // QString counts UTF-16 units, so a character outside the basic plane, such as most emoji,
        // takes two of the 5000.
        if (trimmed.size() > kTextMax) {
            setError(QStringLiteral("文本最多 5000 字"));
            co_return;
        }
        content = trimmed;
        break;
    }
    case FavoriteCreateTab::Link: {
        const QString trimmed = linkUrl_.trimmed();
        if (trimmed.isEmpty()) {
            setError(QStringLiteral("请填写链接 URL"));
            co_return;
        }
        static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (!scheme.match(trimmed).hasMatch()) {
            setError(QStringLiteral("链接须以 http:// 或 https:// 开头"));
            co_return;
        }
        const QString typed = linkTitle_.trimmed();
        if (typed.size() > kTitleMax) {
            setError(QStringLiteral("标题最多 255 字"));
            co_return;
        }
        if (!typed.isEmpty())
            title = typed;
        url = trimmed;
        break;
    }
    case FavoriteCreateTab::Image:
    case FavoriteCreateTab::File: {
        // An upload made on the other media tab does not count here, because its kind differs.
        if (!showsUpload(kind)) {
            setError(tab_ == FavoriteCreateTab::Image ? QStringLiteral("请先选择并上传图片")
                                                      : QStringLiteral("请先选择并上传文件"));
            co_return;
        }
        const QString typed = mediaTitle_.trimmed();
        // If the user cleared the title, the picked file's name stands in and must meet the same
        // length limit.
        const QString chosen = typed.isEmpty() ? pickedName_.value_or(QString()) : typed;
        if (chosen.size() > kTitleMax) {
            setError(QStringLiteral("标题最多 255 字"));
            co_return;
        }
        title = chosen;
        url = uploadedUrl_;
        size = uploadedSize_;
        break;
    }
    }
    submitting_ = true;
    error_.reset();
    Q_EMIT changed();

    QPointer<FavoriteCreateState> self(this);
    try {
        auto creating = ports_.client->favoriteCreate(ports_.session.token, newClientFavId(ports_.clock->nowMicros()),
                                                      content, kind, QStringLiteral("web"), title, url, size);
        FavoriteItem item = co_await creating;
        if (!self)
            co_return;
        // Stored before saved fires, so its handlers can read created(). submitting_ stays true
        // after success, which makes a further submit return at once.
        created_ = std::move(item);
        Q_EMIT saved();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        submitting_ = false;
        fail(failure);
    }
}

} // namespace orvane

#include "moc_favorite_create_state.cpp"
