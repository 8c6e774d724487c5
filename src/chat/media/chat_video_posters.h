#pragma once

#include "chat/media/chat_video_fullscreen.h"
#include "chat/rows/chat_row_layout.h"
#include "core/records/chat_message.h"
#include "media/video/video_poster_child.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The video bubbles of one chat page, keyed by client message id: each bubble's poster check
// (the file landed and its first frame made by the poster maker, a child process that opens
// only the transcoder's containers and a few codecs), its poster picture, and where its last
// fullscreen playback stopped. Rows are painted, so the state lives here and `changed` names
// the one row to paint again. Checks run a few at a time, as each lands a whole file; a check
// the maker gives up on (its child refused, failed or ran too long) frees its place for the
// next. The in-process player gets a peer's file only once its check has passed.
class ChatVideoPosters : public QObject
{
    Q_OBJECT
public:
    // A local file of a message's video, or none (only asked for http and https addresses).
    using Landing = std::function<QCoro::Task<std::optional<QString>>(ChatMessage message)>;
    // Pushes the fullscreen page; completes when it has gone, with what it handed back
    // (none when it was taken away from outside).
    using Opener = std::function<QCoro::Task<std::optional<VideoFullscreenResult>>(VideoFullscreenRequest request)>;

    static constexpr int kConcurrentChecks = 2;
    // Posters are made for this box: the largest frame at twice the pixels.
    static constexpr QSize kPosterBox{800, 800};

    // Every child of `posters` ends with dispose() and with this object.
    ChatVideoPosters(Landing landing, std::shared_ptr<media::VideoPosterMaker> posters,
                     media::VideoPlayerFactory fullscreenPlayers, QObject *parent = nullptr);
    ~ChatVideoPosters() override;

    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // Starts the poster check of a message the first time its bubble is shown sent: not while
    // it is pending or failed, nor for one without an address; once run it never runs again.
    void ensure(const ChatMessage &message);
    // What the bubble paints: `busy` while the check waits or runs, `failed` when it failed,
    // `hasPicture` once the poster picture is there.
    ChatRowMediaState stateOf(const ChatMessage &message) const;
    std::optional<QPixmap> posterOf(const QString &clientMsgId) const;
    bool posterReady(const QString &clientMsgId) const;
    std::optional<qint64> resumePositionOf(const QString &clientMsgId) const;

    // The poster line's "重试": forgets the check and runs it again.
    void retryPoster(const ChatMessage &message);
    // Opens the fullscreen player at the remembered position, playing at once unless the
    // poster is ready; keeps where it stopped. Its file is handed over only when the poster
    // check passed (run now when it has not): else the player fails with "无法播放". Nothing
    // for a pending or failed message or one without an address.
    QCoro::Task<void> openFullscreen(ChatMessage message);

    // Drops every state and ends every check; later results are dropped.
    void dispose();

Q_SIGNALS:
    void changed(const QString &clientMsgId);

private:
    struct Entry;
    void pump();
    QCoro::Task<void> runCheck(ChatMessage message, std::shared_ptr<Entry> entry);
    bool current(const QString &id, const std::shared_ptr<Entry> &entry) const;
    void finishCheck(const QString &id, const std::shared_ptr<Entry> &entry);

    Landing landing_;
    std::shared_ptr<media::VideoPosterMaker> posters_;
    media::VideoPlayerFactory fullscreenPlayers_;
    Opener opener_;
    QHash<QString, std::shared_ptr<Entry>> entries_;
    QList<std::pair<ChatMessage, std::shared_ptr<Entry>>> queue_;
    int running_ = 0;
    bool disposed_ = false;
};

} // namespace orvane
