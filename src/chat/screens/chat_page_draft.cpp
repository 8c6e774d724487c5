/*
 * Keeps the composer's draft of text, quote, images and files, and turns it into messages. Drops
 * and picked images feed the draft; a desktop send puts the text out first, then passes the
 * attachments still in the draft to a batch with limited concurrency, which uses injected ports or
 * else the media lane. Picked files and stickers bypass the draft. Because the page can go during
 * a wait, the draft's senders copy the lane, ports and store key they need beforehand and test a
 * guarded pointer afterwards.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_run_services.h"
#include "chat/composer/chat_draft_store.h"
#include "chat/composer/clipboard_image_size.h"
#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/dsk_composer_rules.h"
#include "chat/composer/dsk_local_read_io.h"
#include "chat/composer/dsk_send_plan.h"
#include "chat/composer/win_composer_keys.h"
#include "chat/composer/win_composer_pick_io.h"
#include "chat/media/chat_sticker_pictures.h"
#include "chat/screens/chat_draft_fetch.h"
#include "chat/sending/chat_media_lane.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "core/base/file_precheck.h"
#include "core/records/sticker_catalog.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace orvane {
namespace {

// Counted in UTF-16 units, as QString::size does, so an emoji outside the basic plane counts as
// two. A text of 5000 units passes and one of 5001 is refused.
constexpr int kDraftTextLimit = 5000;
// Above this a draft image is read off the UI thread.
constexpr qint64 kDraftReadInPlaceBytes = 1'048'576;

// Takes the path by value, so the worker thread has its own copy.
QByteArray readDraftImageWhole(QString path) { return dskReadLocal(path); }

// Keeps the order. An id that is not in the list gives a list of the same size, which is how the
// callers tell that nothing was removed.
template <typename T>
QList<T> withoutId(const QList<T> &list, const QString &id)
{
    QList<T> kept;
    kept.reserve(list.size());
    for (const T &entry : list)
        if (entry.id != id)
            kept.append(entry);
    return kept;
}

// The snapshot's entries that the draft still holds, in snapshot order.
template <typename T>
QList<T> stillInDraft(const QList<T> &snapshot, const QList<T> &draft)
{
    // Snapshot [a, b] against draft [b, c] gives [b]: a was removed in the meantime, and c came
    // later and is not part of this send.
    QList<T> kept;
    for (const T &entry : snapshot)
        if (std::any_of(draft.cbegin(), draft.cend(), [&entry](const T &held) { return held.id == entry.id; }))
            kept.append(entry);
    return kept;
}

// Compares by id alone, so an entry counts as taken even if its other fields differ. Draft [a, b,
// c] without [a, c] leaves [b].
template <typename T>
QList<T> withoutEntries(const QList<T> &draft, const QList<T> &taken)
{
    QList<T> kept;
    for (const T &entry : draft)
        if (std::none_of(taken.cbegin(), taken.cend(), [&entry](const T &gone) { return gone.id == entry.id; }))
            kept.append(entry);
    return kept;
}

} // namespace

// Replaces the selection with the emoji and returns the text with the new cursor position. In
// "hello" with selection 1 to 3, an emoji of two UTF-16 units gives "h", the emoji and "lo", with
// the cursor at 3. A negative position means there is no cursor, and the emoji goes at the end.
ChatComposerEdit insertEmojiAt(const QString &text, int start, int end, const QString &emoji)
{
    const int length = int(text.size());
    if (start < 0 || end < 0)
        start = end = length;
    start = std::min(start, length);
    end = std::min(end, length);
    // A selection may come with its ends reversed. Positions 9 and 2 in a text of length 5 are
    // first clamped to 5 and 2, then swapped to 2 and 5.
    if (start > end)
        std::swap(start, end);
    return {text.left(start) + emoji + text.mid(end), start + int(emoji.size())};
}

// The dialog port is held by value, so it lives as long as the dialog is open. Folders and paths
// that no longer exist are left out, and the size is the one found at picking time.
QCoro::Task<QList<PickedLocalFile>> pickLocalFilesWith(std::shared_ptr<FileDialogPort> dialogs)
{
    FileDialogRequest request;
    request.title = QStringLiteral("选择文件");
    request.allowMultiple = true;
    auto opening = dialogs->open(request);
    const QStringList paths = co_await opening;
    QList<PickedLocalFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        PickedLocalFile file;
        file.name = dskBaseName(path);
        file.path = path;
        file.size = info.size();
        files.append(file);
    }
    co_return files;
}

// Ports set here count for later sends; a batch already running works on its own copy.
void ChatPageState::setDraftPorts(ChatDraftPorts ports) { draftPorts_ = std::move(ports); }

// Overwrites all four parts of the draft and emits no changed(), so showing the result is left to
// the caller. Without a draft store the members stay as they are.
void ChatPageState::restoreDraft()
{
    if (!services_.run || !services_.run->drafts)
        return;
    const ChatKeptDraft kept =
        services_.run->drafts->draftOf(chatDraftKeyOf(params_.session.accid, params_.conversation));
    input_ = kept.text;
    quote_ = kept.quote;
    draftImages_ = kept.images;
    draftFiles_ = kept.files;
}

// The key must be built just as in restoreDraft, or the kept draft would not be found again.
void ChatPageState::keepDraft()
{
    if (!services_.run || !services_.run->drafts)
        return;
    services_.run->drafts->keep(chatDraftKeyOf(params_.session.accid, params_.conversation),
                                ChatKeptDraft{input_, quote_, draftImages_, draftFiles_});
}

void ChatPageState::wireDraftHooks()
{
    hooks_.acceptDrop = [this](QStringList paths) { return acceptDrop(std::move(paths)); };
}

void ChatPageState::addDraftImages(const QList<WinComposerImage> &images)
{
    if (!mounted() || !desktopComposerImages() || images.isEmpty())
        return;
    const DskDraftImagesAdded added = addDskDraftImages(draftImages_, images);
    // A notice can come without a change to the list, so the two are handled separately.
    if (added.images != draftImages_) {
        draftImages_ = added.images;
        Q_EMIT changed();
    }
    if (added.notice)
        Q_EMIT snack(*added.notice);
}

void ChatPageState::removeDraftImage(const QString &id)
{
    const QList<WinComposerImage> kept = withoutId(draftImages_, id);
    if (kept.size() == draftImages_.size())
        return;
    draftImages_ = kept;
    Q_EMIT changed();
}

void ChatPageState::removeDraftFile(const QString &id)
{
    const QList<WinComposerFile> kept = withoutId(draftFiles_, id);
    if (kept.size() == draftFiles_.size())
        return;
    draftFiles_ = kept;
    Q_EMIT changed();
}

// Clears the members silently: it emits no changed() and does not touch the copy in the draft
// store.
void ChatPageState::discardComposerDraft()
{
    input_.clear();
    quote_.reset();
    draftImages_.clear();
    draftFiles_.clear();
}

QCoro::Task<void> ChatPageState::acceptDrop(QStringList paths)
{
    if (refusedByWriteGate())
        co_return;
    // The plan reads a few bytes of each path; the page may go while it does.
    QPointer<ChatPageState> self(this);
    const DskSendPlan plan = dskPlanSend({}, paths);
    if (gone(self))
        co_return;
    // Merges into the draft as it stands after the paths were read, not into an earlier copy.
    const DskDraftUpdate update = mergeDskDraft(draftFiles_, draftImages_, plan.files, plan.images);
    if (update.images != draftImages_ || update.files != draftFiles_) {
        draftImages_ = update.images;
        draftFiles_ = update.files;
        Q_EMIT changed();
    }
    if (!update.notices.isEmpty())
        Q_EMIT snack(update.notices.join(QStringLiteral("；")));
}

// Sends the text as a message of its own, then starts the attachments without waiting for them to
// finish. An unfinished input composition stops the send without a word, after the checks for
// network and write permission have had their chance to show a notice.
QCoro::Task<void> ChatPageState::sendFromDesktop(bool composing)
{
    // desktopSending_ keeps a second press from sending the same draft twice while the text is
    // still out.
    if (!mounted() || desktopSending_ || sending_)
        co_return;
    if (sendHeld()) {
        Q_EMIT snack(QStringLiteral("当前无网络"));
        co_return;
    }
    if (outgoingBlocked()) {
        showTeamLockedHint();
        co_return;
    }
    if (composing)
        co_return;
    const QString text = input_;
    const QString trimmed = text.trimmed();
    // With image drafts switched off, images in the draft neither count as content nor go out;
    // they stay where they are.
    const QList<WinComposerImage> images = desktopComposerImages() ? draftImages_ : QList<WinComposerImage>();
    const QList<WinComposerFile> files = draftFiles_;
    if (!winComposerHasPayload(int(files.size()), int(images.size()), text))
        co_return;
    // Surrounding spaces count too: 4990 characters with 20 spaces around them make 5010 and are
    // refused.
    if (text.size() > kDraftTextLimit || trimmed.size() > kDraftTextLimit) {
        Q_EMIT snack(QStringLiteral("文本消息上限 5000 字符"));
        co_return;
    }

    QPointer<ChatPageState> self(this);
    // Taken before the text goes: the page may be gone once it has.
    QPointer<ChatMediaLane> lane(&laneWithContext());
    const ChatDraftPorts ports = draftPorts_;
    const std::shared_ptr<ChatRunServices> run = services_.run;
    const QString draftKey = chatDraftKeyOf(params_.session.accid, params_.conversation);
    const std::optional<ChatQuote> quote = quote_;
    // Raised before the first wait; every way out below on a page that still exists has to lower
    // it.
    desktopSending_ = true;
    Q_EMIT changed();
    try {
        // With nothing but spaces in the field, the text step is skipped and the attachments go
        // alone.
        if (!trimmed.isEmpty()) {
            auto sending = send();
            const bool sent = co_await sending;
            if (gone(self)) {
                // gone() can be true while the object still exists, so the flag is lowered if
                // there is still an object to hold it.
                if (self)
                    self->desktopSending_ = false;
                // The page went while the text was out. The send still never half-arrives: with
                // the text out its attachments follow; else the text waits in the draft with them.
                if (!run || !run->drafts)
                    co_return;
                // From here on the draft store is the source, because the page's own members can
                // no longer be relied on.
                ChatKeptDraft kept = run->drafts->draftOf(draftKey);
                if (!sent) {
                    // The unsent text is put back only where the kept draft has neither text nor
                    // quote, so that newer input is not overwritten.
                    if (kept.text.isEmpty() && !kept.quote) {
                        kept.text = text;
                        kept.quote = quote;
                    }
                    run->drafts->keep(draftKey, kept);
                    co_return;
                }
                const QList<WinComposerImage> goingImages = stillInDraft(images, kept.images);
                const QList<WinComposerFile> goingFiles = stillInDraft(files, kept.files);
                // Taken out of the store before sending, so that a page opened again does not
                // offer the same attachments a second time.
                kept.images = withoutEntries(kept.images, goingImages);
                kept.files = withoutEntries(kept.files, goingFiles);
                run->drafts->keep(draftKey, kept);
                auto away = sendAttachmentsAway(lane, ports, goingFiles, goingImages);
                co_await away;
                co_return;
            }
            // A refused text (sensitive word, mute) stays in the composer, and so does the
            // draft: the user fixes the text and sends both again. A text that failed on the
            // way has left the composer for its failed bubble; its attachments still go.
            if (!sent && hasInput()) {
                desktopSending_ = false;
                Q_EMIT changed();
                co_return;
            }
        }
        // The draft may have changed while the text was out: what was added meanwhile stays
        // for the next send, and what was removed meanwhile does not go.
        const QList<WinComposerImage> goingImages = stillInDraft(images, draftImages_);
        const QList<WinComposerFile> goingFiles = stillInDraft(files, draftFiles_);
        // Reached by a send of text alone, or when all attachments were removed while the text was
        // out.
        if (goingImages.isEmpty() && goingFiles.isEmpty()) {
            desktopSending_ = false;
            Q_EMIT changed();
            co_return;
        }
        // Removed before the batch starts, with no wait since they were selected, so the next send
        // cannot pick up the same entries.
        draftImages_ = withoutEntries(draftImages_, goingImages);
        draftFiles_ = withoutEntries(draftFiles_, goingFiles);
        Q_EMIT changed();
        // Not awaited: the composer is released for the next message while the uploads continue.
        // The batch owns its lists, as they are passed by value.
        sendDraftAttachments(goingFiles, goingImages);
        desktopSending_ = false;
        Q_EMIT changed();
    } catch (...) {
        // If the flag stayed up, each later press would return at the first check. The exception
        // itself is passed on to the caller.
        if (self) {
            self->desktopSending_ = false;
            if (self->mounted())
                Q_EMIT self->changed();
        }
        throw;
    }
}

QCoro::Task<void> ChatPageState::sendDraftAttachments(QList<WinComposerFile> files, QList<WinComposerImage> images)
{
    QPointer<ChatPageState> self(this);
    // Sent off by the user: the lane finishes them also when this page goes meanwhile.
    QPointer<ChatMediaLane> lane(&laneWithContext());
    const ChatDraftPorts ports = draftPorts_;
    // The steps capture copies and no this; the page is merely an argument of the functions they
    // call, so a step can still start after the page has gone.
    QList<ConcurrentStep> steps;
    steps.reserve(images.size() + files.size());
    // Images go before files, each list in draft order.
    for (const WinComposerImage &image : std::as_const(images))
        steps.append([self, lane, ports, image] { return runDraftImage(self, lane, ports, image); });
    for (const WinComposerFile &file : std::as_const(files))
        steps.append([self, lane, ports, file] { return runDraftFile(self, lane, ports, file); });
    // A counter and not a flag, because a second batch may start before the first has ended.
    ++draftSendsRunning_;
    auto running = runWithConcurrency(std::move(steps), kDraftSendConcurrency);
    co_await running;
    if (self)
        --self->draftSendsRunning_;
}

// The road for a page that has gone, so it must not touch any member. The null page pointer makes
// the steps skip the write gate and show no notices.
QCoro::Task<void> ChatPageState::sendAttachmentsAway(QPointer<ChatMediaLane> lane, ChatDraftPorts ports,
                                                     QList<WinComposerFile> files, QList<WinComposerImage> images)
{
    QList<ConcurrentStep> steps;
    const QPointer<ChatPageState> none;
    for (const WinComposerImage &image : std::as_const(images))
        steps.append([none, lane, ports, image] { return runDraftImage(none, lane, ports, image); });
    for (const WinComposerFile &file : std::as_const(files))
        steps.append([none, lane, ports, file] { return runDraftFile(none, lane, ports, file); });
    auto running = runWithConcurrency(std::move(steps), kDraftSendConcurrency);
    co_await running;
}

// Returns the bytes held in the draft when there is no path or when they cover the whole size, and
// reads the file otherwise. A file of 1,048,576 bytes is read in place, while one byte more sends
// it to a worker thread. So does a size of 0, which counts as unknown.
QCoro::Task<QByteArray> ChatPageState::bytesForDraftImage(WinComposerImage image)
{
    const QString path = image.sourcePath.trimmed();
    if (path.isEmpty())
        co_return image.bytes;
    if (image.byteSize > 0 && image.bytes.size() >= image.byteSize)
        co_return image.bytes;
    // A dropped image holds only its first bytes in the draft: the whole file is read now.
    if (image.byteSize > 0 && image.byteSize <= kDraftReadInPlaceBytes)
        co_return dskReadLocal(path);
    QByteArray bytes;
    try {
        bytes = co_await QtConcurrent::run(&readDraftImageWhole, path);
    } catch (...) {
        // Empty bytes stand for a failed read; runDraftImage reports them as a picture that cannot
        // be read.
        bytes.clear();
    }
    co_return bytes;
}

QCoro::Task<void> ChatPageState::runDraftImage(QPointer<ChatPageState> self, QPointer<ChatMediaLane> lane,
                                               ChatDraftPorts ports, WinComposerImage image)
{
    // Asked again for each image, because the step may start well after the press and the right to
    // write may have ended by then.
    if (self && self->mounted() && self->refusedByWriteGate())
        co_return;
    // Copied first, since the image is moved from in the next step.
    const QString name = image.name;
    try {
        auto reading = bytesForDraftImage(std::move(image));
        const QByteArray bytes = co_await reading;
        if (bytes.isEmpty() || !composerBytesLookLikeImage(bytes)) {
            if (!gone(self))
                Q_EMIT self->snack(QStringLiteral("无法读取图片"));
            co_return;
        }
        // An injected port takes precedence. The lane is a guarded pointer and may be null by now.
        if (ports.sendImage) {
            auto sending = ports.sendImage(bytes, name);
            co_await sending;
        } else if (lane) {
            auto sending = lane->sendImageBytes(bytes, name, false, std::nullopt, false);
            co_await sending;
        }
    } catch (...) {
        // The failure ends in a notice and is not passed on, so the step still completes normally.
        if (!gone(self))
            Q_EMIT self->snack(desktopImageErrorText(std::current_exception()));
    }
}

// Works like runDraftImage, except that the file is handed on by path with the size recorded in
// the draft.
QCoro::Task<void> ChatPageState::runDraftFile(QPointer<ChatPageState> self, QPointer<ChatMediaLane> lane,
                                              ChatDraftPorts ports, WinComposerFile file)
{
    if (self && self->mounted() && self->refusedByWriteGate())
        co_return;
    PickedLocalFile picked;
    picked.name = file.name;
    picked.path = file.path;
    picked.size = file.byteSize;
    // No bytes: the media road reads or uploads the file from its path.
    try {
        if (ports.sendFile) {
            auto sending = ports.sendFile(picked);
            co_await sending;
        } else if (lane) {
            auto sending = lane->sendPickedFile(picked);
            co_await sending;
        }
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(filePrecheckMessage(std::current_exception()));
    }
}

// Picked images join the draft and wait for the next send. A StateError brings its own message to
// the user, while any other failure gets a fixed text.
QCoro::Task<void> ChatPageState::pickDesktopImages()
{
    if (refusedByWriteGate())
        co_return;
    QPointer<ChatPageState> self(this);
    std::shared_ptr<FileDialogPort> dialogs = draftDialogs();
    try {
        auto picking = pickWinComposerImages(dialogs);
        const QList<WinComposerImage> images = co_await picking;
        if (gone(self))
            co_return;
        if (!images.isEmpty())
            addDraftImages(images);
    } catch (const StateError &error) {
        if (!gone(self))
            Q_EMIT self->snack(error.message());
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(QStringLiteral("无法选择图片"));
    }
}

QCoro::Task<void> ChatPageState::pickDesktopFiles()
{
    if (refusedByWriteGate())
        co_return;
    QPointer<ChatPageState> self(this);
    // The picker is chosen in order: the injected one, then the file dialog on the desktop. With
    // neither, pickAndSendFile does the picking and the sending.
    std::function<QCoro::Task<QList<PickedLocalFile>>()> pick = draftPorts_.pickFiles;
    if (!pick && params_.desktop) {
        std::shared_ptr<FileDialogPort> dialogs = draftDialogs();
        pick = [dialogs] { return pickLocalFilesWith(dialogs); };
    }
    if (!pick) {
        auto picking = pickAndSendFile();
        co_await picking;
        co_return;
    }
    try {
        auto picking = pick();
        const QList<PickedLocalFile> files = co_await picking;
        if (gone(self) || files.isEmpty())
            co_return;
        // One after the other, in the order picked; the draft is not involved.
        for (const PickedLocalFile &file : files) {
            // Checked before each file, since the page may have gone while the previous one was
            // being sent; the rest is then not sent. An exception ends the loop as well: if the
            // second of three files throws, the third is not tried.
            if (gone(self))
                co_return;
            if (self->draftPorts_.sendFile) {
                auto sending = self->draftPorts_.sendFile(file);
                co_await sending;
            } else {
                auto sending = self->sendPickedFile(file);
                co_await sending;
            }
        }
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(filePrecheckMessage(std::current_exception()));
    }
}

void ChatPageState::toggleEmojiPanel()
{
    if (refusedByWriteGate())
        return;
    if (emojiOpen_) {
        emojiOpen_ = false;
        Q_EMIT changed();
        return;
    }
    // No on-screen keyboard to wait for on the desktop: the panel opens at once.
    emojiOpen_ = true;
    // Opening one panel closes the other.
    attachOpen_ = false;
    Q_EMIT changed();
    // Not awaited: the panel shows the stickers it already has and is drawn again if the load
    // brings different ones.
    ensureStickers();
}

// Closing a closed panel emits nothing. The flag is lowered even on a page that is not mounted,
// but the signal is left out there.
void ChatPageState::closeEmojiPopover()
{
    if (!emojiOpen_)
        return;
    emojiOpen_ = false;
    if (mounted())
        Q_EMIT changed();
}

// Closes both panels with a single changed().
void ChatPageState::onComposerFieldTap()
{
    if (!emojiOpen_ && !attachOpen_)
        return;
    emojiOpen_ = false;
    attachOpen_ = false;
    if (mounted())
        Q_EMIT changed();
}

QCoro::Task<void> ChatPageState::ensureStickers()
{
    if (!mounted() || !client())
        co_return;
    QPointer<ChatPageState> self(this);
    // An injected catalog wins over the shared instance.
    StickerCatalog *catalog = services_.stickers ? services_.stickers : &StickerCatalog::instance();
    // Held in this frame because load receives a plain reference, and the client has to live until
    // it is done.
    std::shared_ptr<CoreClient> client = this->client();
    try {
        auto loading = catalog->load(*client, params_.session.token);
        const QList<StickerItem> items = co_await loading;
        if (gone(self))
            co_return;
        if (items != self->stickers_) {
            self->stickers_ = items;
            Q_EMIT self->changed();
        }
    } catch (...) {
        // The panel keeps the stickers it had.
    }
}

// Closes the panel, fetches the picture and sends it as an image. The bytes come from the injected
// port, else from the run's cache, else straight over HTTPS.
QCoro::Task<void> ChatPageState::sendSticker(StickerItem sticker)
{
    if (refusedByWriteGate())
        co_return;
    if (emojiOpen_) {
        emojiOpen_ = false;
        Q_EMIT changed();
    }
    QPointer<ChatPageState> self(this);
    // A sticker with id 7 is sent as "sticker-7.png".
    const QString name = QStringLiteral("sticker-%1.png").arg(sticker.id);
    try {
        QByteArray bytes;
        if (draftPorts_.fetchSticker) {
            auto fetching = draftPorts_.fetchSticker(sticker.url);
            bytes = co_await fetching;
        } else if (services_.run) {
            // Through the run's file cache: the IM file host wants the transfer token.
            auto fetching = runStickerBytes(services_.run, sticker.url);
            bytes = co_await fetching;
        } else {
            auto fetching = fetchHttpsBytes(sticker.url, &timers_);
            bytes = co_await fetching;
        }
        // Unlike the attachments of the draft, a sticker is dropped if the page goes while its
        // picture is being fetched.
        if (gone(self))
            co_return;
        auto sending = self->sendImageBytes(bytes, name, false, std::nullopt, true);
        co_await sending;
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(QStringLiteral("发送失败：") + presentError(std::current_exception()));
    }
}

// True means the caller must stop. This is more than a query: on a mounted page that may not write
// it also shows the hint, whereas a page that is not mounted is refused silently.
bool ChatPageState::refusedByWriteGate()
{
    if (!mounted())
        return true;
    if (!outgoingBlocked())
        return false;
    showTeamLockedHint();
    return true;
}

// Without an injected port each call makes a new one, so the caller has to hold the pointer for as
// long as the dialog is open.
std::shared_ptr<FileDialogPort> ChatPageState::draftDialogs() const
{
    return draftPorts_.dialogs ? draftPorts_.dialogs : std::make_shared<QtFileDialogPort>();
}

} // namespace orvane
