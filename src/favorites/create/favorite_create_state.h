#pragma once

#include "core/base/time_source.h"
#include "core/records/auth_records.h"
#include "core/records/favourite_records.h"
#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

enum class FavoriteCreateTab { Text = 0, Link = 1, Image = 2, File = 3 };

// What the create page reaches outside itself. Empty members take the program's own: the open
// dialog, the off-thread file read, the system clock and timers.
struct FavoriteCreatePorts
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // One picked file for an accept text; none when cancelled.
    std::function<QCoro::Task<std::optional<PickedLocalFile>>(QString accept)> pick;
    std::function<QCoro::Task<QByteArray>(PickedLocalFile file)> read;
    TimerSource *timers = nullptr;
    Clock *clock = nullptr;
};

// Adding one favourite by hand: a text, a link, or a picture or file uploaded first. Holds the
// fields, the upload, the save and the pause after a server failure; `saved` fires once the
// server made the favourite.
class FavoriteCreateState final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kImageMaxBytes = 10'485'760;
    static constexpr qint64 kFileMaxBytes = 52'428'800;
    static constexpr int kTextMax = 5000;
    static constexpr int kTitleMax = 255;
    static constexpr int kCooldownSeconds = 10;

    explicit FavoriteCreateState(FavoriteCreatePorts ports, QObject *parent = nullptr);
    ~FavoriteCreateState() override;

    // The accept text of the picker for "image" or "file".
    static QString acceptFor(const QString &kind);
    // None when a picked file of `kind` ("image" or "file") may be uploaded, else why not.
    static std::optional<QString> validatePicked(const QString &kind, const QString &name, qint64 byteCount);
    // "f", the instant in microseconds, then six random digits: unique per save.
    static QString newClientFavId(Instant now);
    // The error line for a failed upload or save.
    static QString friendlyError(const std::exception &failure);
    // "—", "n B", "x.y KB" or "x.y MB".
    static QString formatBytes(std::optional<qint64> bytes);
    // "上传中… " and the whole percent of `progress`.
    static QString uploadingText(double progress);

    FavoriteCreateTab tab() const { return tab_; }
    void setTab(FavoriteCreateTab tab);
    const QString &text() const { return text_; }
    void setText(const QString &text);
    const QString &linkUrl() const { return linkUrl_; }
    void setLinkUrl(const QString &url);
    const QString &linkTitle() const { return linkTitle_; }
    void setLinkTitle(const QString &title);
    // One title shared by the picture and file tabs.
    const QString &mediaTitle() const { return mediaTitle_; }
    void setMediaTitle(const QString &title);

    bool submitting() const { return submitting_; }
    bool uploading() const { return uploading_; }
    double progress() const { return progress_; }
    int cooldown() const { return cooldown_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &pickedName() const { return pickedName_; }
    const std::optional<QString> &uploadedUrl() const { return uploadedUrl_; }
    const std::optional<qint64> &uploadedSize() const { return uploadedSize_; }
    const std::optional<QString> &uploadedKind() const { return uploadedKind_; }
    // The favourite the server made, once saved.
    const std::optional<FavoriteItem> &created() const { return created_; }

    bool fieldsEnabled() const { return !submitting_ && !uploading_; }
    bool actionsEnabled() const { return fieldsEnabled() && cooldown_ == 0; }
    QString buttonText() const;
    // Whether the tab of `kind` shows the finished upload.
    bool showsUpload(const QString &kind) const;

    // Picks a file of `kind` ("image" or "file"), checks it and uploads it.
    QCoro::Task<void> pickAndUpload(QString kind);
    // Checks the selected tab's fields and asks the server to make the favourite.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    void saved();

private:
    void setError(std::optional<QString> error);
    void fail(const std::exception &failure);
    void armCooldownTicker();
    void tick();

    FavoriteCreatePorts ports_;
    FavoriteCreateTab tab_ = FavoriteCreateTab::Text;
    QString text_;
    QString linkUrl_;
    QString linkTitle_;
    QString mediaTitle_;
    bool submitting_ = false;
    bool uploading_ = false;
    double progress_ = 0;
    int cooldown_ = 0;
    std::optional<QString> error_;
    std::unique_ptr<Timer> cooldownTimer_;
    std::optional<QString> pickedName_;
    std::optional<QString> uploadedUrl_;
    std::optional<qint64> uploadedSize_;
    std::optional<QString> uploadedKind_;
    std::optional<FavoriteItem> created_;
};

} // namespace orvane
