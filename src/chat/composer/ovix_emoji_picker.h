#pragma once

#include "chat/composer/ovix_emoji_grid.h"
#include "chat/composer/ovix_emoji_pages.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;

namespace orvane {

class EmojiRecentStore;
struct SkinPalette;

struct OvixEmojiPickerInputs
{
    std::function<void(QString emoji)> onEmoji;
    QList<StickerItem> stickers; // of the signed-in user; may be empty
    std::function<void(StickerItem sticker)> onSticker;
};

// The emoji and sticker panel of both composers and of the desktop emoji popover: a strip of
// tabs over a pager of grids ("最近", eight categories, "自定义" with stickers).
class OvixEmojiPicker final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 260;
    static constexpr int kTabStripHeight = 44;
    static constexpr int kPagerHeight = 216;

    OvixEmojiPicker(OvixEmojiPickerInputs inputs, const SkinPalette &palette, EmojiRecentStore &store,
                    QWidget *parent = nullptr);
    // Over the process-wide recent list.
    OvixEmojiPicker(OvixEmojiPickerInputs inputs, const SkinPalette &palette, QWidget *parent = nullptr);

    // New inputs from the host: the custom page comes and goes with the stickers.
    void setStickers(QList<StickerItem> stickers);
    // Where the custom page's pictures come from (the composer hands in the run's sticker
    // source); without it the sticker cells are empty (and still tappable).
    void setStickerPictures(StickerPictureLoader loader);
    // Inline the panel paints its own background and top divider; inside the popover the
    // popover's surface is the background.
    void setFramed(bool framed);

    const QList<OvixEmojiPage> &pages() const { return pages_; }
    int selected() const { return selected_; }
    const QStringList &recent() const { return recent_; }
    OvixEmojiGrid *grid(int index) const;
    QWidget *tab(int index) const;
    QScrollArea *tabStrip() const { return tabStrip_; }

    // A tap on tab `index`.
    void go(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadRecent();
    void applyPages();
    void rebuildTabs();
    void select(int index);
    void reveal(int index);
    void pick(const QString &emoji);
    void pickSticker(int index);
    QWidget *pageWidget(const OvixEmojiPage &page);

    OvixEmojiPickerInputs inputs_;
    const SkinPalette *palette_;
    EmojiRecentStore *store_;
    StickerPictureLoader pictures_;
    QList<OvixEmojiPage> pages_;
    QStringList recent_;
    int selected_ = 0;
    int generation_ = 0;
    bool navigated_ = false;
    bool framed_ = true;
    QScrollArea *tabStrip_ = nullptr;
    QWidget *tabRow_ = nullptr;
    QHBoxLayout *tabLayout_ = nullptr;
    QList<QWidget *> tabs_;
    QStackedWidget *pager_ = nullptr;
    QPointer<QPropertyAnimation> scroll_;
};

} // namespace orvane
