#pragma once

#include "core/records/auth_records.h"
#include "core/records/moment_records.h"
#include "media/files/picked_local_file.h"
#include "phone/moments/moment_cooldown.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CoreClient;
class NimUploader;
class TimerSource;

// One uploaded picture of the draft.
struct MomentPickedMedia
{
    QString url;
    std::optional<QString> thumbUrl;
    QByteArray bytes; // the compressed picture, for the preview only
};

// How the compose page reaches files, compression and storage; tests hand in their own.
struct MomentCreateServices
{
    std::function<QCoro::Task<std::optional<PickedLocalFile>>()> pick;
    // Shrinks a picked picture before upload: bytes and the file name it goes up under.
    std::function<QCoro::Task<std::pair<QByteArray, QString>>(QByteArray bytes, QString name)> compress;
    std::shared_ptr<NimUploader> uploader;
    const Clock *clock = nullptr; // upload keys; the system clock when none
};

// The compose page's state: each picked picture is checked, compressed and uploaded at once;
// the post sends the text, the visibility and the pictures' addresses. A failed compression,
// upload or post locks the page for 10 s.
class MomentCreateState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTextMaxChars = 2000;

    MomentCreateState(std::shared_ptr<CoreClient> client, SessionInfo account, MomentCreateServices services,
                      TimerSource &timers, QObject *parent = nullptr);

    QCoro::Task<void> pickImage();
    void removeMedia(int index);
    QCoro::Task<void> submit(QString text);
    void setVisibility(const QString &visibility);

    const QList<MomentPickedMedia> &images() const { return images_; }
    const QString &visibility() const { return visibility_; }
    bool submitting() const { return submitting_; }
    bool uploading() const { return uploading_; }
    double progress() const { return progress_; }
    int cooldown() const { return cooldown_.seconds(); }
    const std::optional<QString> &error() const { return error_; }
    // Not submitting, not uploading and no cooldown.
    bool isFree() const { return !submitting_ && !uploading_ && cooldown() == 0; }
    bool canAdd() const { return isFree() && images_.size() < 9; }
    // "上传中…", "发布中…", "请 N 秒后再试" or "发布".
    QString submitLabel() const;
    // "上传中… 50%".
    QString progressLabel() const;
    // The hint under the visibility choice.
    QString visibilityHint() const;

Q_SIGNALS:
    void changed();
    // The server took the moment: the page closes with it.
    void posted(const MomentItem &moment);

private:
    void fail(const QString &text);

    std::shared_ptr<CoreClient> client_;
    SessionInfo account_;
    MomentCreateServices services_;
    QList<MomentPickedMedia> images_;
    QString visibility_ = QStringLiteral("public");
    bool submitting_ = false;
    bool uploading_ = false;
    double progress_ = 0;
    std::optional<QString> error_;
    MomentCooldown cooldown_;
};

} // namespace orvane
