/*
 * Shows the controller's state and rebuilds the view from it on each changed() signal instead of
 * patching widgets. A click on a row calls select(), which emits changed(); refresh() then
 * replaces the body and, if drawerItem() yields a request, lays a new drawer over the pane.
 * Closing the card and deciding on it come back by the same route. Because a rebuild can start
 * inside a widget's own click handler, replaced widgets are hidden at once but deleted later.
 */
#include "desktop/panes/contacts/dsk_new_friends_pane.h"

#include "ui/kit/avatar.h"
#include "ui/kit/ovix_toast.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/contacts/dsk_new_friends_drawer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

// These are read with QColor::fromRgba, so the top byte is alpha: FF is opaque, while the 1A of
// kNewFriendsSelected is 26 of 255, about 10 %.
constexpr QRgb kNewFriendsPage = 0xFFFFFFFF;
constexpr QRgb kNewFriendsInk = 0xFF1F1F1F;
constexpr QRgb kNewFriendsGrey = 0xFF8A8A8F;
constexpr QRgb kNewFriendsDanger = 0xFFFA5151;
constexpr QRgb kNewFriendsDivider = 0xFFEDEDED;
// The accent green at a low alpha: the row whose card is open.
constexpr QRgb kNewFriendsSelected = 0x1A2F6B49;

QFont dskNewFriendsFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The centred text that takes the place of the list while there are no rows. It has no parent
// until refresh() adds it to the column.
QLabel *dskNewFriendsNote(const QString &text, const QString &key, QRgb colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(dskNewFriendsFont(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

class DskNewFriendsTitle final : public QWidget
{
public:
    DskNewFriendsTitle()
    {
        setObjectName(QStringLiteral("dsk-new-friends-title"));
        setAccessibleName(QStringLiteral("新的朋友"));
        setFixedHeight(DskNewFriendsPane::kTitleHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(dskNewFriendsFont(16, true));
        painter.setPen(QColor::fromRgba(kNewFriendsInk));
        // The inset of 24 lines the title up with the left edge of the avatars in the rows.
        painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("新的朋友"));
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kNewFriendsDivider));
    }
};

// One request: avatar, the sender's name and the state. A click opens its card.
class DskFriendRequestRow final : public QWidget
{
public:
    // The row copies what it needs from item, since a later load replaces the controller's list
    // while this row may still await deletion.
    DskFriendRequestRow(DskNewFriendsController *controller, const FriendRequestItem &item, bool selected)
        : controller_(controller), id_(item.id), name_(controller->nameOf(item)),
          state_(DskNewFriendsController::stateText(item.status)), selected_(selected)
    {
        setObjectName(QStringLiteral("dsk-friend-request-") + QString::number(item.id));
        setAccessibleName(name_);
        setFixedHeight(DskNewFriendsPane::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        AvatarSpec spec;
        spec.size = 40;
        spec.name = name_;
        spec.imageUrl = item.avatarUrl;
        auto *avatar = new OvixAvatar(ovixSnowTheme(), spec, this);
        // Centred by hand: (64 - 40) / 2 = 12 above and below.
        avatar->setGeometry(24, (DskNewFriendsPane::kRowHeight - 40) / 2, 40, 40);
        // Lets clicks on the avatar fall through to the row, so that the whole row opens the card.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QString name() const { return name_; }
    QString state() const { return state_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (selected_)
            painter.fillRect(rect(), QColor::fromRgba(kNewFriendsSelected));
        // Text starts at 76, after the margin, avatar and gap. In a row 400 wide that leaves 400 -
        // 76 - 24 = 300 for it.
        const int left = 24 + 40 + 12;
        const int textWidth = width() - left - 24;
        const QFont titleFont = dskNewFriendsFont(14);
        painter.setFont(titleFont);
        painter.setPen(QColor::fromRgba(kNewFriendsInk));
        // The name takes y 12 to 32 and the state 34 to 52 of the 64 px row. Each is elided with
        // the metrics of the font it is drawn in, or the cut would miss the real width.
        painter.drawText(QRect(left, 12, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(name_, Qt::ElideRight, textWidth));
        const QFont stateFont = dskNewFriendsFont(12);
        painter.setFont(stateFont);
        painter.setPen(QColor::fromRgba(kNewFriendsGrey));
        painter.drawText(QRect(left, 34, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(stateFont).elidedText(state_, Qt::ElideRight, textWidth));
        painter.fillRect(QRect(left, height() - 1, width() - left, 1), QColor::fromRgba(kNewFriendsDivider));
    }
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rect test lets the user cancel by dragging away. select() rebuilds the rows before it
    // returns; this one survives only because its deletion is deferred.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            controller_->select(id_);
    }

private:
    DskNewFriendsController *controller_;
    qint64 id_;
    QString name_;
    QString state_;
    bool selected_;
};

} // namespace

// The controller is a child of the pane and goes with it; a load still waiting then finds its
// QPointer null and stops.
DskNewFriendsPane::DskNewFriendsPane(DskNewFriendsInputs inputs, QWidget *parent, bool load)
    : QWidget(parent), controller_(new DskNewFriendsController(std::move(inputs), this)), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("dsk-new-friends-pane"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kNewFriendsPage));
    setPalette(palette);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(new DskNewFriendsTitle);
    // Connected before load(): without a core client, load() fails without waiting and emits
    // changed() during the call.
    connect(controller_, &DskNewFriendsController::changed, this, [this] { refresh(); });
    connect(controller_, &DskNewFriendsController::snack, this,
            [this](const QString &text) { showOvixToast(this, text, ovixSnowTheme()); });
    // Shows the loading note, as loading() starts out true; with load false it stays until someone
    // calls load() on the controller.
    refresh();
    if (load)
        controller_->load();
}

// Rows take precedence over notes: when a reload fails with rows on hand, the list stays and the
// error text is not shown. The caller must place the returned widget, which has no parent yet.
QWidget *DskNewFriendsPane::buildBody()
{
    const DskNewFriendsController &state = *controller_;
    const QList<FriendRequestItem> &items = state.items();
    if (items.isEmpty()) {
        if (state.loading())
            return dskNewFriendsNote(QStringLiteral("加载中"), QStringLiteral("dsk-new-friends-loading"), kNewFriendsGrey);
        if (state.error())
            return dskNewFriendsNote(*state.error(), QStringLiteral("dsk-new-friends-error"), kNewFriendsDanger);
        return dskNewFriendsNote(QStringLiteral("暂无新的朋友"), QStringLiteral("dsk-new-friends-empty"),
                                 kNewFriendsGrey);
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dsk-new-friends-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    list->setAutoFillBackground(true);
    list->setPalette(palette());
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // An empty selectedId() equals no id, so no row is tinted before the first click. Closing the
    // card keeps the id, and with it the tint.
    for (const FriendRequestItem &item : items)
        rows->addWidget(new DskFriendRequestRow(controller_, item, state.selectedId() == item.id));
    // Takes up the spare height, so a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

void DskNewFriendsPane::refresh()
{
    // The old widgets may be the ones whose click led here: they go once the event is done.
    int scrolled = 0;
    // The cast gives null for a note or on the first call, and the offset then stays 0.
    if (auto *old = qobject_cast<QScrollArea *>(body_.data()))
        scrolled = old->verticalScrollBar() ? old->verticalScrollBar()->value() : 0;
    if (body_) {
        // Taken out of the layout now, since the old body would otherwise keep its share of the
        // column until it is deleted.
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = buildBody();
    column_->addWidget(body_, 1);
    // A layout shows a widget added to a shown parent only on the next turn of the loop.
    body_->show();
    if (auto *fresh = qobject_cast<QScrollArea *>(body_.data())) {
        // Gives the list its full height before the scroll position is restored. With the range
        // still at zero, setValue() would clamp the offset to 0; if the new list is shorter, it
        // clamps to the new end.
        fresh->widget()->adjustSize();
        fresh->verticalScrollBar()->setValue(scrolled);
    }

    if (drawer_) {
        drawer_->hide();
        drawer_->deleteLater();
    }
    // Empty when the card was closed or when the selected request is no longer in the loaded list;
    // in both cases no new drawer follows.
    if (const std::optional<FriendRequestItem> item = controller_->drawerItem()) {
        drawer_ = new DskNewFriendsDrawer(controller_, *item, this);
        // The drawer lies outside the column layout, so it needs its geometry set here and in
        // resizeEvent(), and raise() to stay above the new body.
        drawer_->setGeometry(rect());
        drawer_->show();
        drawer_->raise();
        // Each rebuild makes a new drawer, so the focus must be given again for Esc to work.
        drawer_->setFocus();
    }
}

void DskNewFriendsPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (drawer_)
        drawer_->setGeometry(rect());
}

} // namespace orvane
