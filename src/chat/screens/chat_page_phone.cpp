#include "chat/screens/chat_page_state.h"

#include "chat/chat_run_services.h"
#include "core/async/sleep.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "media/pictures_folder/photo_library.h"

#include <chrono>

namespace orvane {

const QString ChatPageState::kHeldSendText = QStringLiteral("离线模式 · 正在显示本机会话，发送需要联网");

namespace {

// An on-screen keyboard that still covers more than this is on its way out.
constexpr double kKeyboardGoneSlack = 0.5;
constexpr int kPhotoPickMost = 9;

// Waits for the page's next frame; the hook is copied first, so the wait owns it.
QCoro::Task<void> nextFrameOf(std::function<QCoro::Task<void>()> hook)
{
    if (hook) {
        auto frame = hook();
        co_await frame;
        co_return;
    }
    co_await sleepFor(systemTimers(), std::chrono::milliseconds(0));
}

QCoro::Task<void> focusFieldAfterFrame(QPointer<ChatPageState> page, std::function<QCoro::Task<void>()> nextFrame,
                                       std::function<void()> focus)
{
    co_await nextFrameOf(std::move(nextFrame));
    if (page && page->mounted() && !page->voiceMode() && focus)
        focus();
}

} // namespace

void ChatPageState::toggleVoiceMode()
{
    if (refusedByWriteGate())
        return;
    const bool wasOn = voiceMode_;
    voiceMode_ = !voiceMode_;
    if (voiceMode_) {
        emojiOpen_ = false;
        if (hooks_.unfocusComposer)
            hooks_.unfocusComposer();
    }
    Q_EMIT changed();
    // Back to the keyboard: the field takes the focus once it is on screen again.
    if (wasOn)
        focusFieldAfterFrame(this, hooks_.nextFrame, hooks_.focusComposer);
}

void ChatPageState::toggleAttachPanel()
{
    if (refusedByWriteGate())
        return;
    if (attachOpen_) {
        attachOpen_ = false;
        Q_EMIT changed();
        return;
    }
    emojiOpen_ = false;
    Q_EMIT changed();
    if (hooks_.unfocusComposer)
        hooks_.unfocusComposer();
    openAttachAfterKeyboard();
}

QCoro::Task<void> ChatPageState::openAttachAfterKeyboard()
{
    QPointer<ChatPageState> self(this);
    co_await nextFrameOf(hooks_.nextFrame);
    if (gone(self) || self->attachOpen_)
        co_return;
    // The panel takes the keyboard's place: it opens once the keyboard has gone down. A desktop
    // has no on-screen keyboard, so this is the next frame.
    while (self->hooks_.keyboardCover && self->hooks_.keyboardCover() > kKeyboardGoneSlack) {
        co_await nextFrameOf(self->hooks_.nextFrame);
        if (gone(self))
            co_return;
    }
    if (self->attachOpen_)
        co_return;
    self->attachOpen_ = true;
    Q_EMIT self->changed();
}

void ChatPageState::runAttach(std::function<void()> action)
{
    if (!mounted())
        return;
    attachOpen_ = false;
    Q_EMIT changed();
    // Not awaited: the action outlives the tap, and guards itself against the page going.
    if (action)
        action();
}

void ChatPageState::openCommonPhrases()
{
    if (refusedByWriteGate())
        return;
    std::function<void(ChatPageState &, QWidget *)> open = params_.openCommonPhrases;
    if (!open && services_.run)
        open = services_.run->openCommonPhrases;
    QWidget *anchor = hooks_.pickerAnchor ? hooks_.pickerAnchor() : nullptr;
    if (!open || !anchor) {
        debugLog(QStringLiteral("chat: common phrases have no picker in this page"));
        return;
    }
    open(*this, anchor);
}

std::shared_ptr<PhotoLibrary> ChatPageState::photoLibrary() const
{
    return services_.run ? services_.run->photos : nullptr;
}

QCoro::Task<void> ChatPageState::pickAndSendImage(bool original)
{
    QPointer<ChatPageState> self(this);
    const std::function<QCoro::Task<QStringList>(PhotoGridOptions)> pick = hooks_.pickPhotos;
    const std::shared_ptr<PhotoLibrary> library = photoLibrary();
    if (!pick || !library)
        co_return;
    try {
        PhotoGridOptions options;
        options.multiple = !original;
        options.maximum = kPhotoPickMost;
        options.label = QStringLiteral("发送");
        auto picking = pick(options);
        const QStringList ids = co_await picking;
        if (gone(self))
            co_return;
        if (original) {
            if (!ids.isEmpty() && !ids.first().isEmpty()) {
                auto sending = self->sendOnePickedImage(library, ids.first(), true);
                co_await sending;
            }
            co_return;
        }
        // In pick order; a photo that fails says so and the others still go.
        for (const QString &id : ids) {
            if (gone(self))
                co_return;
            if (id.isEmpty())
                continue;
            try {
                auto sending = self->sendOnePickedImage(library, id, false);
                co_await sending;
            } catch (...) {
                if (!gone(self))
                    Q_EMIT self->snack(presentError(std::current_exception()));
            }
        }
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(presentError(std::current_exception()));
    }
}

QCoro::Task<void> ChatPageState::sendOnePickedImage(std::shared_ptr<PhotoLibrary> library, QString photoId,
                                                    bool original)
{
    QPointer<ChatPageState> self(this);
    auto loading = library->loadOriginal(photoId);
    const std::optional<PickedOriginal> picked = co_await loading;
    if (gone(self))
        co_return;
    // A photo that cannot be read must say so: the user picked it and would otherwise wait for
    // a bubble that never comes.
    if (!picked || picked->bytes.isEmpty())
        throw StateError(QStringLiteral("无法读取图片"));
    QString name = QStringLiteral("image.jpg");
    if (original && picked->name && !picked->name->trimmed().isEmpty())
        name = picked->name->trimmed();
    auto sending = self->sendImageBytes(picked->bytes, name, original);
    co_await sending;
}

void ChatPageState::onHoldToTalkTranscribed(const QString &)
{
    // The control has put the text into the composer already.
    if (mounted() && voiceMode_)
        toggleVoiceMode();
}

} // namespace orvane
