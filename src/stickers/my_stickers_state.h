#pragma once

#include "core/records/auth_records.h"
#include "core/records/profile_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class FileDialogPort;
class NimUploader;
class ProfileApi;
class StickerCatalog;

// What the stickers page works with.
struct MyStickersInputs
{
    std::shared_ptr<ProfileApi> client;
    SessionInfo session; // its token goes with every call
    std::shared_ptr<NimUploader> uploader;
    std::shared_ptr<FileDialogPort> dialogs; // where the picture is picked
    StickerCatalog *catalog = nullptr;       // the process-wide catalog when none
    Clock *clock = nullptr;                  // the system clock when none (upload tags)
};

// The rules of the user's own stickers page, without widgets: the list from the product
// server, adding a picked picture (made a PNG sticker, uploaded to the IM storage, registered)
// and removing one. Every list it settles on is published to the sticker catalog, from which
// the emoji panel's "自定义" page reads. Results that arrive after it is gone are dropped; an
// upload still running then is cancelled.
class MyStickersState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLimit = 300;
    static inline const QString kLimitText = QStringLiteral("自定义表情已达上限 300，请先删除旧的");
    static inline const QString kAddedText = QStringLiteral("已添加");

    explicit MyStickersState(MyStickersInputs inputs, QObject *parent = nullptr);
    ~MyStickersState() override;

    const QList<StickerItem> &stickers() const { return stickers_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    // Loads the list again (at creation, on a pull, on F5). A later reload, an add or a
    // removal makes an earlier reload's answer stale: it is dropped.
    QCoro::Task<void> reload();
    // The "＋ 添加" action: the limit, then pick, encode, upload, register, reload.
    QCoro::Task<void> add();
    // Removes a sticker the user confirmed; the list changes only when the server agreed.
    QCoro::Task<void> remove(qint64 stickerId);

Q_SIGNALS:
    void changed();
    // A short message for a snack bar.
    void snack(const QString &text);

private:
    QCoro::Task<std::optional<QString>> pickPath();
    void setBusy(bool busy);
    void publish();

    MyStickersInputs inputs_;
    StickerCatalog *catalog_;
    QList<StickerItem> stickers_;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<QString> error_;
    quint64 listGeneration_ = 0;
    std::optional<QString> uploadKey_;
};

} // namespace orvane
