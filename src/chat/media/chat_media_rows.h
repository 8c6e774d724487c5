#pragma once

#include "chat/composer/file_dialog_port.h"
#include "chat/media/chat_file_card.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_location_thumbs.h"
#include "chat/rows/chat_row_delegate.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

class QAbstractItemView;

namespace orvane {

class ChatAudioPlayback;
class ChatVideoPosters;

// The image and file bodies of one chat page's message list: their loads and opens, the
// states and pictures the delegate paints, and what their controls do. The page creates one,
// attaches it to its list and hands its snack bars on.
class ChatMediaRows : public QObject
{
    Q_OBJECT
public:
    // Pictures are decoded into `memory`, the run's (one of its own when none is given); the
    // memory outlives the rows and every preview they open.
    ChatMediaRows(ChatImageFetcher &images, ChatFileOpenBackend &files, QObject *parent = nullptr,
                  ChatImageMemory *memory = nullptr);

    // Installs the state and picture sources on the delegate; avatar addresses still go to
    // `avatars`. Clicks on media controls of the view's rows land here.
    void attach(ChatRowDelegate &delegate, QAbstractItemView &view, ChatRowDelegate::PictureSource avatars = {});

    // The voice bubbles' playback, the page's: a changed bubble repaints its own row only.
    void setAudioPlayback(ChatAudioPlayback *audio);
    // The video bubbles' posters and fullscreen player, the page's.
    void setVideoPosters(ChatVideoPosters *videos);

    ChatRowMediaState stateOf(const ChatRowItem &row);
    std::optional<QPixmap> pictureOf(const QString &key) const;
    // The picture of an image, video or location body for its frame (device pixels); an image
    // body's comes as its finished bubble.
    std::optional<ChatRowPicture> imagePictureOf(const QString &key, QSize frame, bool cropped, qreal ratio);
    // A media control of a row, by its key.
    void activate(const SharedChatRow &row, const QString &key);

    // The dialogs that "另存为" of file cards asks for a path; without them the cards offer
    // nothing to save (their rows decide whether the button shows).
    void setSaveDialogs(std::shared_ptr<FileDialogPort> dialogs) { saveDialogs_ = std::move(dialogs); }
    // Copies the card's file to a path the user picks; a failure becomes a snack bar.
    QCoro::Task<void> saveAs(ChatMessage message);

    ChatImageLoader &images() { return loader_; }
    // How often a changed row's new height made the whole list be laid out again.
    int fullLayouts() const { return fullLayouts_; }
    ChatFileOpener &files() { return opener_; }
    // The location cards' thumbnails and map links.
    ChatLocationThumbs &locations() { return locations_; }

Q_SIGNALS:
    void notice(const QString &text);

private:
    void openPreview(const ChatMessage &message);
    // Repaints the rows whose state changed; lays the list out again only when one of them
    // changed height.
    void settleChangedRows();
    void noteChanged(const QString &clientMsgId);
    QPointer<ChatAudioPlayback> audio_;
    QPointer<ChatVideoPosters> videos_;

    ChatImageFetcher &fetcher_;
    ChatImageLoader loader_;
    ChatFileOpenBackend &files_;
    ChatFileOpener opener_;
    ChatLocationThumbs locations_;
    // The run's picture memory, which previews may share as they may outlive these rows.
    ChatImageMemory *runMemory_;
    std::shared_ptr<FileDialogPort> saveDialogs_;
    QPointer<QAbstractItemView> view_;
    QPointer<ChatRowDelegate> delegate_;
    QSet<QString> changedIds_;
    int fullLayouts_ = 0;
    ChatRowDelegate::PictureSource avatars_;
    QHash<QString, SharedChatMessage> messages_;
    bool relayoutQueued_ = false;
};

inline const QString kChatImagePictureScheme = QStringLiteral("chatimage:");

} // namespace orvane
