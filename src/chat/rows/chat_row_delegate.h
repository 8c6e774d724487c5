#pragma once

#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_row_layout.h"
#include "chat/rows/chat_row_style.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractItemView;
class QPainter;

namespace orvane {

class ChatBubbleCache;
class ChatImageMemory;
class TeamShareAvatars;

// A picture for a row's frame. A finished one is already the bubble (scaled to the frame at
// the painter's ratio, its corners rounded) and is copied as it is; any other is made into one
// first, once, off the UI thread.
struct ChatRowPicture
{
    QPixmap pixmap;
    bool finished = false;
};

// Paints the rows of the message list from cached layouts (one per row identity and
// width, reused while scrolling, made again when the row or the width changes) and turns
// clicks into the row's controls.
class ChatRowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit ChatRowDelegate(const OvixTheme &theme, QObject *parent = nullptr);
    ~ChatRowDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The tip of a control that is only a mark, over it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The tip of the control under a point of the view's viewport; empty when none.
    QString toolTipAt(const QAbstractItemView &view, QPoint point) const;

    // The layout of a row at a width, from the cache when it still holds.
    std::shared_ptr<const ChatRowLayout> layoutOf(const SharedChatRow &row, int width) const;
    // The control under a point of the view's viewport, as its key; empty when none.
    QString controlKeyAt(const QAbstractItemView &view, QPoint point) const;
    // Where the control or part with this key sits in the view's viewport; none when the
    // key's row is not in the view's model.
    std::optional<QRect> rectOfKey(const QAbstractItemView &view, const QString &key) const;
    // The text laid out under a key; empty when none.
    QString textOfKey(const QAbstractItemView &view, const QString &key) const;

    // Where avatar pictures come from: the picture of an address once it is had (asking for it
    // otherwise). Without one every avatar stays a letter. The view repaints when one arrives.
    using PictureSource = std::function<std::optional<QPixmap>(const QString &url)>;
    void setPictureSource(PictureSource source) { pictures_ = std::move(source); }
    // The loading state of image and file bodies; a row whose state changed is laid out again.
    // Image pictures come from the picture source under "chatimage:" + the client message id.
    using MediaStateSource = std::function<ChatRowMediaState(const ChatRowItem &row)>;
    void setMediaStateSource(MediaStateSource source) { mediaStates_ = std::move(source); }
    // When set, image pictures come from here instead, asked with the frame they fill in
    // device pixels, whether it shows only their top and the device pixel ratio, so that they
    // are decoded to fit and drawn 1:1.
    using ImageSource =
        std::function<std::optional<ChatRowPicture>(const QString &key, QSize frame, bool cropped, qreal ratio)>;
    void setImageSource(ImageSource source) { images_ = std::move(source); }
    // Where the avatars of shared teams come from: the page's, which fetch each team once.
    // Without them a team card shows the letter of its name.
    void setTeamAvatars(TeamShareAvatars *teams);
    // The room images may take in height follows the window's.
    void setWindowHeight(double height);

    const ChatRowStyle &style() const { return style_; }
    int layoutsMade() const { return made_; }
    // The bubbles made from pictures that came in other sizes.
    const ChatBubbleCache &bubbles() const { return *bubbles_; }
    // Where those bubbles are kept: the run's picture memory (the delegate's own when null),
    // which outlives the delegate.
    void setBubbleMemory(ChatImageMemory *memory);

Q_SIGNALS:
    // A click on an enabled control of a row.
    void activated(const orvane::SharedChatRow &row, orvane::ChatRowControl control);
    // A click on an enabled control of an image or file body, under its key.
    void mediaActivated(const orvane::SharedChatRow &row, const QString &key);

private:
    // The control under a point of the view, copied out of its row's layout.
    std::optional<ChatRowHit> hitAtPoint(const QAbstractItemView &view, QPoint point) const;
    void paintTeamCard(QPainter &painter, const ChatRowTeamCard &card, QPointF origin) const;
    // The bubble of a picture for a frame; none while it is being made, and `widget` (the view
    // that painted) is painted again once it is.
    std::optional<QPixmap> bubbleOf(const QPixmap &picture, QSizeF frame, bool cropped, qreal ratio,
                                    const QWidget *widget) const;
    void repaintAsking();

    OvixTheme theme_;
    PictureSource pictures_;
    QPointer<TeamShareAvatars> teams_;
    MediaStateSource mediaStates_;
    ImageSource images_;
    struct Cached
    {
        SharedChatRow row;
        int width = 0;
        ChatRowMediaState media;
        std::shared_ptr<const ChatRowLayout> layout;
    };

    static int rowWidth(const QStyleOptionViewItem &option);
    std::optional<std::pair<int, std::shared_ptr<const ChatRowLayout>>> rowOfKey(const QAbstractItemView &view,
                                                                                 const QString &key) const;

    ChatRowStyle style_;
    mutable QHash<QString, Cached> cache_;
    mutable int made_ = 0;
    ChatBubbleCache *bubbles_;
    mutable QList<QPointer<QWidget>> asking_;
};

// Paints one laid-out row with its top left at `origin`, with the bubble of its picture frame
// when one is given: copied 1:1, never scaled or clipped to its corners here.
void paintChatRow(QPainter &painter, const ChatRowLayout &layout, QPointF origin, const QPixmap *bubble = nullptr);

} // namespace orvane
