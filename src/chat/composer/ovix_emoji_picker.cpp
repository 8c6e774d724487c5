/*
 * Builds the emoji panel: a scrolling strip of tabs over a stack of scrollable grids, one page per
 * tab. The page list is derived from recent_ and the stickers, so a change to either must be
 * stored before applyPages() carries it into the widgets. A tab click goes through go() to
 * select(), which keeps the pager, selected_ and the tab checks in step. A tapped cell leads to
 * pick() or pickSticker() and from there to the host's callbacks. The stored recent list arrives
 * later, from a coroutine that gives way to a pick made meanwhile.
 */
#include "chat/composer/ovix_emoji_picker.h"

#include "ui/theme/app_colors.h"
#include "chat/composer/emoji_recent_store.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

QFont emojiTabFont(bool selected)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    font.setPixelSize(14);
    font.setWeight(selected ? QFont::Medium : QFont::Normal);
    return font;
}

// One tab of the strip: the page's label, in the accent colour while selected.
class EmojiTab final : public QAbstractButton
{
public:
    EmojiTab(const OvixEmojiPage &page, const SkinPalette &palette, QWidget *parent)
        : QAbstractButton(parent), palette_(palette)
    {
        setObjectName(QStringLiteral("chatEmojiTab-") + page.key);
        setText(page.label);
        setAccessibleName(page.label);
        setCheckable(true);
        setAutoExclusive(false);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Measured with the selected weight, so the width stays the same when the text turns from
        // Normal to Medium. The text is centred, so the extra 24 leaves 12 on each side.
        setFixedSize(QFontMetrics(emojiTabFont(true)).horizontalAdvance(page.label) + 24,
                     OvixEmojiPicker::kTabStripHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(emojiTabFont(isChecked()));
        painter.setPen(isChecked() ? palette_.accentText : palette_.textSecondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // Held by reference: the palette must outlive the tab.
    const SkinPalette &palette_;
};

QScrollArea *plainScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so a grid can fit its columns to it.
    area->setWidgetResizable(true);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

OvixEmojiPicker::OvixEmojiPicker(OvixEmojiPickerInputs inputs, const SkinPalette &palette, QWidget *parent)
    : OvixEmojiPicker(std::move(inputs), palette, EmojiRecentStore::instance(), parent)
{
}

// The palette and the store are kept as pointers and must outlive the picker. The pages are built
// at once from an empty recent_; loadRecent() refreshes them when the stored list is there.
OvixEmojiPicker::OvixEmojiPicker(OvixEmojiPickerInputs inputs, const SkinPalette &palette, EmojiRecentStore &store,
                                 QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), palette_(&palette), store_(&store)
{
    setObjectName(QStringLiteral("chatEmojiPanel"));
    setFixedHeight(kHeight);
    auto *column = new QVBoxLayout(this);
    // The pixel at the top is left for the divider in paintEvent(). It is why the strip is one
    // less than kTabStripHeight: 1 + 43 + 216 gives kHeight, 260.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    tabStrip_ = plainScrollArea(this);
    tabStrip_->setObjectName(QStringLiteral("chatEmojiTabs"));
    tabStrip_->setFixedHeight(kTabStripHeight - 1);
    tabStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabRow_ = new QWidget;
    tabLayout_ = new QHBoxLayout(tabRow_);
    tabLayout_->setContentsMargins(4, 0, 4, 0);
    tabLayout_->setSpacing(0);
    tabStrip_->setWidget(tabRow_);
    // setWidget turns background filling on; the panel (or the popover) paints the background.
    tabRow_->setAutoFillBackground(false);
    column->addWidget(tabStrip_);

    pager_ = new QStackedWidget(this);
    pager_->setObjectName(QStringLiteral("chatEmojiPages"));
    pager_->setFixedHeight(kPagerHeight);
    column->addWidget(pager_);

    applyPages();
    loadRecent();
}

QCoro::Task<void> OvixEmojiPicker::loadRecent()
{
    // The picker may be deleted while the load is out, so no member is touched after co_await
    // until self is checked.
    QPointer<OvixEmojiPicker> self(this);
    const int generation = generation_;
    EmojiRecentStore *store = store_;
    const QStringList loaded = co_await store->load();
    // A pick while the load was out wins over what was stored.
    if (!self || generation != generation_)
        co_return;
    recent_ = loaded;
    applyPages();
    // With nothing recent the panel opens on page 1, the first category, unless go() has already
    // chosen a page.
    if (recent_.isEmpty() && !navigated_)
        select(1);
}

void OvixEmojiPicker::setStickers(QList<StickerItem> stickers)
{
    inputs_.stickers = std::move(stickers);
    applyPages();
}

void OvixEmojiPicker::setStickerPictures(StickerPictureLoader loader)
{
    pictures_ = std::move(loader);
    // The custom page is made again so that its cells ask the new loader.
    for (int i = 0; i < pages_.size(); ++i) {
        if (pages_[i].stickers.isEmpty())
            continue;
        QWidget *old = pager_->widget(i);
        // The new page goes in at i and pushes the old one to i + 1; taking that out leaves the
        // other indexes as they were.
        pager_->insertWidget(i, pageWidget(pages_[i]));
        pager_->removeWidget(old);
        old->deleteLater();
    }
    // Removing the page on show makes the stack turn to another one, so the selected page is set
    // again.
    pager_->setCurrentIndex(selected_);
}

void OvixEmojiPicker::setFramed(bool framed)
{
    framed_ = framed;
    update();
}

// Null for an index outside the pager, since widget() gives null there and qobject_cast passes it
// on.
OvixEmojiGrid *OvixEmojiPicker::grid(int index) const
{
    auto *area = qobject_cast<QScrollArea *>(pager_->widget(index));
    return area ? qobject_cast<OvixEmojiGrid *>(area->widget()) : nullptr;
}

QWidget *OvixEmojiPicker::tab(int index) const { return tabs_.value(index); }

QWidget *OvixEmojiPicker::pageWidget(const OvixEmojiPage &page)
{
    auto *area = plainScrollArea(nullptr);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new OvixEmojiGrid(page, *palette_, page.stickers.isEmpty() ? StickerPictureLoader{} : pictures_);
    const bool stickers = !page.stickers.isEmpty();
    // value() copies the string, so pick() keeps a valid emoji even when applyPages() replaces
    // this very page. An index outside the list gives an empty string, which pick() ignores.
    connect(grid, &OvixEmojiGrid::picked, this, [this, grid, stickers](int index) {
        if (stickers)
            pickSticker(index);
        else
            pick(grid->page().emoji.value(index));
    });
    area->setWidget(grid);
    grid->setAutoFillBackground(false);
    return area;
}

void OvixEmojiPicker::applyPages()
{
    const QList<OvixEmojiPage> previous = pages_;
    pages_ = ovixEmojiPages(recent_, inputs_.stickers);
    // Only pages that changed are made again, so the others keep their scroll position.
    for (int i = 0; i < pages_.size(); ++i) {
        if (i < previous.size() && previous[i] == pages_[i])
            continue;
        QWidget *fresh = pageWidget(pages_[i]);
        if (i < pager_->count()) {
            QWidget *old = pager_->widget(i);
            pager_->insertWidget(i, fresh);
            pager_->removeWidget(old);
            // Deferred, because a pick on the recent page can replace the page whose grid is still
            // emitting picked().
            old->deleteLater();
        } else {
            pager_->addWidget(fresh);
        }
    }
    while (pager_->count() > pages_.size()) {
        QWidget *extra = pager_->widget(pager_->count() - 1);
        pager_->removeWidget(extra);
        extra->deleteLater();
    }
    if (tabs_.size() != pages_.size())
        rebuildTabs();
    // Example: with ten pages and the last one selected, selected_ is 9; when the stickers go,
    // nine are left and page 8 is selected. An index still in range is selected again too, because
    // replacing pages may have turned the pager and rebuilt tabs start unchecked.
    if (selected_ >= pages_.size())
        select(static_cast<int>(pages_.size()) - 1);
    else
        select(selected_);
}

void OvixEmojiPicker::rebuildTabs()
{
    // takeAt() hands the item over, so it is deleted here. The stretch at the end is an item
    // without a widget.
    while (QLayoutItem *item = tabLayout_->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    tabs_.clear();
    for (int i = 0; i < pages_.size(); ++i) {
        auto *tab = new EmojiTab(pages_[i], *palette_, tabRow_);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { go(i); });
        tabLayout_->addWidget(tab);
        tabs_.append(tab);
    }
    tabLayout_->addStretch(1);
}

void OvixEmojiPicker::go(int index)
{
    navigated_ = true;
    select(index);
}

void OvixEmojiPicker::select(int index)
{
    if (index < 0 || index >= pages_.size())
        return;
    pager_->setCurrentIndex(index);
    selected_ = index;
    // A click toggles a checkable button by itself, so clicking the selected tab would uncheck it;
    // setting the checks here restores it.
    for (int i = 0; i < tabs_.size(); ++i)
        static_cast<QAbstractButton *>(tabs_[i])->setChecked(i == index);
    reveal(index);
}

void OvixEmojiPicker::reveal(int index)
{
    // Waits for the event loop, so that the layout can place new tabs first. The tab is looked up
    // only then, as the tabs may have been rebuilt.
    QTimer::singleShot(0, this, [this, index] {
        QWidget *tab = tabs_.value(index);
        if (!tab || !tabStrip_->isVisible())
            return;
        QScrollBar *bar = tabStrip_->horizontalScrollBar();
        // Centres the tab as far as the bar's range allows. In a viewport 360 wide, a tab centred
        // at 400 asks for 220; one centred at 30 asks for -150 and gets the minimum.
        const int target = std::clamp(tab->geometry().center().x() - tabStrip_->viewport()->width() / 2,
                                      bar->minimum(), bar->maximum());
        if (target == bar->value())
            return;
        if (scroll_)
            scroll_->stop();
        // No start value is set, so the animation starts where the bar stands. It deletes itself
        // when stopped, and the QPointer then turns null.
        scroll_ = new QPropertyAnimation(bar, "value", this);
        scroll_->setDuration(120);
        scroll_->setEndValue(target);
        scroll_->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void OvixEmojiPicker::pick(const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    // Tells a load still running that its result is out of date. The host's callback comes last,
    // when the new list is already on show and handed to the store.
    ++generation_;
    recent_ = pushEmojiRecent(recent_, emoji);
    applyPages();
    store_->save(recent_);
    if (inputs_.onEmoji)
        inputs_.onEmoji(emoji);
}

void OvixEmojiPicker::pickSticker(int index)
{
    if (index < 0 || index >= inputs_.stickers.size())
        return;
    if (inputs_.onSticker)
        inputs_.onSticker(inputs_.stickers[index]);
}

void OvixEmojiPicker::paintEvent(QPaintEvent *)
{
    if (!framed_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette_->tabBarBg);
    painter.fillRect(QRect(0, 0, width(), 1), palette_->divider);
}

} // namespace orvane

#include "moc_ovix_emoji_picker.cpp"
