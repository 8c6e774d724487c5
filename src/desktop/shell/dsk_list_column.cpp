/*
 * Builds the list side of the desktop shell and keeps it in step with the shell state.
 * DskListColumn::refresh() reads the current pane and search, picks one widget of a stacked body
 * (the rows, a label, or a list the pane supplies) and then refreshes the rows. DskRowList copies
 * the catalogue into its model and hands the delegate the highlight and mute rule; clicks and menu
 * choices go back to the state, not into the view. Both classes hold the state through a QPointer
 * and do nothing once it is gone.
 */
#include "desktop/shell/dsk_list_column.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_drag.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/shell/dsk_list_column_row.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_row_menu.h"
#include "desktop/shell/dsk_search_box.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *dskColumnLabel(const QString &key, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// The colour carries its alpha in the top byte, as in 0xFF9A9A9A; a value without it would draw
// fully transparent text.
void dskSetTextColour(QLabel *label, QRgb colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
}

} // namespace

DskRowList::DskRowList(DskDesktopShellState *state, QWidget *parent)
    : QListView(parent), state_(state), model_(new DskConversationModel(this)), delegate_(new DskRowDelegate(this))
{
    setObjectName(QStringLiteral("dsk-rows"));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // The delegate gives every row the same height, so the view can measure one row for all of
    // them. Rows of differing height would need this turned off.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // Neither the viewport nor the list fills its background, so the light or dark fill painted by
    // DskListColumn shows between and behind the rows.
    viewport()->setAutoFillBackground(false);
    dskRepaintOnPictures(viewport());
    setAutoFillBackground(false);
}

void DskRowList::refresh()
{
    if (!state_)
        return;
    QList<DskEntry> entries;
    // Each entry is copied into its own shared object, so the model and anyone holding an entry do
    // not depend on the catalogue staying as it is.
    for (const DskListEntry &entry : state_->list().catalog())
        entries.append(std::make_shared<const DskListEntry>(entry));
    DskShellList *list = &state_->list();
    // The look is set before the entries, so rows are never laid out with new data under the
    // previous highlight.
    delegate_->setLook({list->highlightId(), [list](const DskListEntry &entry) { return list->rowMuted(entry); }});
    model_->setEntries(std::move(entries));
    const std::optional<QString> highlight = list->highlightId();
    // Compared with the highlight of the last refresh, not with the scroll position: going from A
    // to B scrolls once, and later refreshes with B leave the user's scrolling alone. Clearing it
    // is recorded too, so choosing B again afterwards scrolls again.
    if (highlight != shownHighlight_) {
        shownHighlight_ = highlight;
        const QList<DskListEntry> catalog = list->catalog();
        for (int row = 0; highlight && row < catalog.size(); ++row) {
            if (catalog.at(row).key == *highlight) {
                scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
                break;
            }
        }
    }
    viewport()->update();
}

void DskRowList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons and presses below the last row keep the standard view behaviour; a left press
    // on a row is handled here alone and does not reach the base class.
    if (!state_ || !index.isValid() || event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // This local shared pointer keeps the entry alive while tapRow runs, even if the tap refreshes
    // the list and replaces the model's entries.
    const DskEntry entry = index.data(DskConversationModel::EntryRole).value<DskEntry>();
    if (!entry)
        return;
    // The hit test uses the same layout as painting, so the avatar's clickable area is the one on
    // screen, for a team's smaller face as well.
    const DskRowLayout layout = delegate_->layoutFor(visualRect(index), *entry);
    state_->list().tapRow(*entry, layout.avatar.contains(event->position()));
}

void DskRowList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // Reported after the base class has painted. The number is the model's full row count,
    // including rows scrolled out of sight.
    if (state_ && isVisible())
        state_->window().noteRowsPainted(model_->rowCount());
}

void DskRowList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!state_ || !index.isValid() || !state_->list().rowMenuAvailable())
        return;
    if (const DskEntry entry = index.data(DskConversationModel::EntryRole).value<DskEntry>())
        openRowMenu(*entry, event->globalPos());
}

void DskRowList::openRowMenu(const DskListEntry &entry, const QPoint &at)
{
    // Not exec(): a reload's 401 or a kick may delete this page while the menu is open, and a
    // nested loop would return into the dead list. The menu dies with the list or on close.
    auto *menu = new DskRowMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("dsk-row-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu{background:#2A2A2A;color:#E6E6E6;border:0;padding:4px}"
                                      "QMenu::item{padding:6px 18px}QMenu::item:selected{background:#3A3A3A}"));
    struct Item
    {
        QString text;
        QString key;
        DskThreadMenu choice;
    };
    const QList<Item> items = {
        {entry.pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), QStringLiteral("dsk-menu-stick"),
         DskThreadMenu::stick},
        {entry.muted ? QStringLiteral("取消免打扰") : QStringLiteral("免打扰"), QStringLiteral("dsk-menu-mute"),
         DskThreadMenu::mute},
        {QStringLiteral("独立窗口"), QStringLiteral("dsk-menu-popout"), DskThreadMenu::popout},
        {QStringLiteral("删除会话"), QStringLiteral("dsk-menu-delete"), DskThreadMenu::remove},
    };
    const QPointer<DskDesktopShellState> state = state_;
    for (const Item &item : items) {
        QAction *action = menu->addAction(item.text);
        action->setObjectName(item.key);
        const DskThreadMenu choice = item.choice;
        if (choice == DskThreadMenu::remove)
            DskRowMenu::markDanger(action);
        // popup() returns at once, so the entry is captured by value: the reference passed in may
        // be dead by the time a choice is made. It also means the choice acts on the entry as it
        // was when the menu opened. The state is guarded because it can go away while the menu is
        // up.
        connect(action, &QAction::triggered, this, [state, entry, choice] {
            if (state)
                state->list().chooseRowMenu(entry, choice);
        });
    }
    menu->popup(at);
}

// The state must not be null here, although later calls tolerate its loss: its window ports and
// search are used to build the children. The final refresh() needs every child to exist, so it
// stays last.
DskListColumn::DskListColumn(DskDesktopShellState *state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("dsk-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *strip = new QWidget;
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 0, 16, 0);
    title_ = dskColumnLabel(QStringLiteral("dsk-list-title"), 15, strip);
    QFont bold = title_->font();
    bold.setWeight(QFont::DemiBold);
    title_->setFont(bold);
    stripRow->addWidget(title_);
    stripRow->addStretch();
    auto window = state->window().ports().window;
    QPointer<DskDesktopShellState> guard(state);
    // The callback may outlive the state, so it goes through the guard rather than a raw pointer;
    // the cancel button below does the same.
    auto *drag = dskWindowDragArea(window, strip, [guard] {
        if (guard)
            guard->window().toggleMaximize();
    });
    drag->setFixedHeight(kCaptionBarHeight);
    column->addWidget(drag);

    auto *searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(12, 8, 12, 8);
    searchLine->setSpacing(8);
    search_ = new DskSearchBox(&state->search(), searchRow);
    searchLine->addWidget(search_, 1);
    cancel_ = new QPushButton(QStringLiteral("取消"), searchRow);
    cancel_->setObjectName(QStringLiteral("dsk-search-cancel"));
    cancel_->setFlat(true);
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setStyleSheet(QStringLiteral("QPushButton{border:0;color:#576B95;font-size:13px;padding:0 2px}"));
    connect(cancel_, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->search().clear();
    });
    searchLine->addWidget(cancel_);
    column->addWidget(searchRow);

    auto *bodyHost = new QWidget;
    body_ = new QStackedLayout(bodyHost);
    list_ = new DskRowList(state, bodyHost);
    placeholder_ = dskColumnLabel(QStringLiteral("dsk-list-empty"), 12, bodyHost);
    placeholder_->setAlignment(Qt::AlignCenter);
    dskSetTextColour(placeholder_, 0xFF9A9A9A);
    paneBody_ = dskColumnLabel(QStringLiteral("dsk-list-pane"), 13, bodyHost);
    paneBody_->setAlignment(Qt::AlignCenter);
    body_->addWidget(list_);
    body_->addWidget(placeholder_);
    body_->addWidget(paneBody_);
    column->addWidget(bodyHost, 1);
    refresh();
}

// Safe to call repeatedly. The light flag is worked out first because the title, the pane label
// and paintEvent take their colours from it. Search outranks the pane, then come panes with a list
// of their own, then an empty catalogue, then the rows.
void DskListColumn::refresh()
{
    if (!state_)
        return;
    const DskPane pane = state_->list().pane();
    light_ = pane == DskPane::messages || pane == DskPane::contacts || pane == DskPane::favorites;
    title_->setText(state_->search().searching() ? QStringLiteral("搜索") : dskPaneLabel(pane));
    cancel_->setVisible(state_->search().searching());
    search_->field()->follow();
    dskSetTextColour(title_, light_ ? 0xFF191919 : 0xFFDFDFDF);
    const DskDesktopShell &inputs = state_->inputs();
    // The pane's own list is only covered during a search, not dropped, so it returns with its
    // scroll position and typed text if its key is unchanged afterwards.
    if (state_->search().searching()) {
        paneBody_->clear();
        body_->setCurrentWidget(paneBody_);
    } else if (pane == DskPane::favorites || pane == DskPane::me || pane == DskPane::settings ||
               (pane == DskPane::contacts && inputs.contacts)) {
        showPaneList(pane);
    } else if (state_->list().catalog().isEmpty()) {
        dropPaneList();
        // Only the messages pane with its threads supplied has a text for an empty catalogue: the
        // loading text while loading, else the board's own. Other panes show a blank label.
        const bool messagesBoard = pane == DskPane::messages && inputs.threads;
        placeholder_->setText(!messagesBoard ? QString()
                              : inputs.threads->loading ? QStringLiteral("加载中")
                                                        : inputs.threads->emptyText);
        body_->setCurrentWidget(placeholder_);
    } else {
        dropPaneList();
        body_->setCurrentWidget(list_);
    }
    // Runs even when another widget is in front, so the rows are already current when the body
    // switches back to them.
    list_->refresh();
    update();
}

void DskListColumn::showPaneList(DskPane pane)
{
    const DskKeptPage kept = dskPaneList(*state_);
    if (kept.key.isEmpty() || !kept.build) {
        dropPaneList();
        paneBody_->setText(dskPaneLabel(pane));
        dskSetTextColour(paneBody_, light_ ? 0xFF9A9A9A : 0xFF8D8D8D);
        body_->setCurrentWidget(paneBody_);
        return;
    }
    // The same key means the same page: it is updated in place. A different key, or no page yet,
    // drops the old one and builds anew.
    if (paneList_ && kept.key == paneListKey_) {
        if (kept.update)
            kept.update(paneList_);
    } else {
        dropPaneList();
        paneList_ = kept.build();
        // A builder may return null. The key was cleared by dropPaneList() and is not set on this
        // path, so the next refresh tries to build again.
        if (!paneList_) {
            paneBody_->setText(dskPaneLabel(pane));
            body_->setCurrentWidget(paneBody_);
            return;
        }
        paneListKey_ = kept.key;
        // Adding the page to the stacked layout gives it a parent, and with that an owner, until
        // dropPaneList() takes it out.
        body_->addWidget(paneList_);
    }
    body_->setCurrentWidget(paneList_);
}

void DskListColumn::dropPaneList()
{
    if (!paneList_)
        return;
    // A click inside the list may be what changed the pane: it goes once that event returned.
    body_->removeWidget(paneList_);
    // Leaving the layout does not unparent the widget, so it is hidden until the deferred delete
    // runs. Clearing the pointer and key now keeps a refresh in between from reusing it.
    paneList_->hide();
    paneList_->deleteLater();
    paneList_ = nullptr;
    paneListKey_.clear();
}

void DskListColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(light_ ? 0xFFFFFFFF : 0xFF1E1E1E));
    // The title strip starts at the top with height kCaptionBarHeight, so this one-pixel rule
    // falls on its last row.
    painter.fillRect(QRect(0, kCaptionBarHeight - 1, width(), 1), QColor::fromRgba(light_ ? 0xFFE6E6E6 : 0xFF111111));
}

} // namespace orvane
