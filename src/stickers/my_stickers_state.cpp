#include "stickers/my_stickers_state.h"

#include "core/api/profile_api.h"
#include "core/base/time_source.h"
#include "core/records/sticker_catalog.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/send/nim_uploader.h"
#include "media/files/file_dialog_port.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "stickers/sticker_png.h"

#include <QPointer>
#include <exception>

namespace orvane {
namespace {

const QString kStickerFileName = QStringLiteral("sticker.png");

} // namespace

MyStickersState::MyStickersState(MyStickersInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)),
      catalog_(inputs_.catalog ? inputs_.catalog : &StickerCatalog::instance())
{
}

MyStickersState::~MyStickersState()
{
    // Nothing of a closed page may land: its upload ends here (the frame that waits for it
    // sees the page gone and stops before registering anything).
    if (uploadKey_ && inputs_.uploader)
        inputs_.uploader->cancel(*uploadKey_);
}

QCoro::Task<void> MyStickersState::reload()
{
    QPointer<MyStickersState> self(this);
    const quint64 generation = ++listGeneration_;
    const std::shared_ptr<ProfileApi> client = inputs_.client;
    const QString token = inputs_.session.token;
    std::exception_ptr failure;
    QList<StickerItem> items;
    try {
        if (!client)
            throw StateError(QStringLiteral("未登录"));
        items = co_await client->stickersList(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->listGeneration_ != generation)
        co_return;
    self->loading_ = false;
    if (failure) {
        // The stickers already shown stay; the text shows only where there are none.
        self->error_ = presentError(failure);
    } else {
        self->stickers_ = std::move(items);
        self->error_.reset();
        self->publish();
    }
    Q_EMIT self->changed();
}

QCoro::Task<void> MyStickersState::add()
{
    if (stickers_.size() >= kLimit) {
        Q_EMIT snack(kLimitText);
        co_return;
    }
    if (busy_)
        co_return;
    setBusy(true);
    QPointer<MyStickersState> self(this);
    const std::shared_ptr<ProfileApi> client = inputs_.client;
    const std::shared_ptr<NimUploader> uploader = inputs_.uploader;
    const QString token = inputs_.session.token;

    std::exception_ptr failure;
    std::optional<StickerPng> png;
    try {
        std::optional<QString> path = co_await pickPath();
        if (!self)
            co_return;
        if (path)
            png = co_await encodeStickerFile(*path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure || !png) {
        if (failure)
            Q_EMIT self->snack(QStringLiteral("转换失败：") + presentError(failure));
        self->setBusy(false);
        co_return;
    }

    const Clock &clock = self->inputs_.clock ? *self->inputs_.clock : systemClock();
    const QString key = QStringLiteral("sticker-") + QString::number(clock.nowMicros());
    self->uploadKey_ = key;
    QString url;
    try {
        if (!uploader)
            throw StateError(QStringLiteral("上传服务不可用"));
        url = (co_await uploader->upload(png->png, kStickerFileName, true, key)).url;
    } catch (...) {
        failure = std::current_exception();
    }
    // A page closed meanwhile cancelled the upload; whatever it stored is registered nowhere.
    if (!self)
        co_return;
    self->uploadKey_.reset();
    if (failure) {
        Q_EMIT self->snack(QStringLiteral("上传失败：") + presentError(failure));
        self->setBusy(false);
        co_return;
    }

    try {
        co_await client->stickerAdd(token, url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT self->snack(QStringLiteral("登记失败：") + presentError(failure));
        self->setBusy(false);
        co_return;
    }
    Q_EMIT self->snack(kAddedText);
    co_await self->reload();
    if (!self)
        co_return;
    self->setBusy(false);
}

QCoro::Task<void> MyStickersState::remove(qint64 stickerId)
{
    QPointer<MyStickersState> self(this);
    const std::shared_ptr<ProfileApi> client = inputs_.client;
    const QString token = inputs_.session.token;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("未登录"));
        co_await client->stickerDelete(token, stickerId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT self->snack(QStringLiteral("删除失败：") + presentError(failure));
        co_return;
    }
    // A reload that read the list before this removal would bring the sticker back.
    ++self->listGeneration_;
    self->stickers_.removeIf([stickerId](const StickerItem &item) { return item.id == stickerId; });
    self->loading_ = false;
    self->publish();
    Q_EMIT self->changed();
}

QCoro::Task<std::optional<QString>> MyStickersState::pickPath()
{
    const std::shared_ptr<FileDialogPort> dialogs = inputs_.dialogs;
    if (!dialogs)
        throw StateError(QStringLiteral("无法选择文件"));
    FileDialogRequest request;
    request.title = QStringLiteral("选择图片");
    request.filter =
        fileDialogFilterForAccept(QStringLiteral("image/png,image/jpeg,image/gif,image/webp,image/bmp"));
    request.allowMultiple = false;
    const QStringList chosen = co_await dialogs->open(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

void MyStickersState::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT changed();
}

void MyStickersState::publish()
{
    catalog_->replace(inputs_.session.token, QList<StickerItem>(stickers_));
}

} // namespace orvane

#include "moc_my_stickers_state.cpp"
