/*
 * Builds the contacts directory: a top bar, two entries, and below them a failure notice, an empty
 * line or the friend list with its letter index. ContactsState supplies the friends and decides
 * which body shows, and its change signal drives render(); ContactIndexState holds the bubble's
 * letter and drives renderIndex(). A letter picked on the index bar passes through pickLetter() to
 * an animated scroll of the list. Friends and requests are opened through reloadOnReturn(), which
 * arranges a quiet read for when this page is uncovered.
 */
#include "friends/contacts_page.h"
#include "ui/kit/row_list.h"

#include "core/api/core_client.h"
#include "friends/contact_index_bar.h"
#include "friends/contact_index_state.h"
#include "friends/contact_lines.h"
#include "friends/contact_tags_page.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/kit/home_top_actions.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_color_icon.h"
#include "ui/kit/scroll_to_top_button.h"
#include "ui/nav/page_stack.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane {
namespace {

constexpr int kContactsBarSlot = 56;
constexpr int kContactsEntryHeight = 56;

// The directory's top bar: the way back to the list's top at the left, the title in the
// middle, search and plus at the right.
class ContactsTopBar final : public QWidget
{
public:
    ContactsTopBar(const OvixTheme &theme, QWidget *leading, QWidget *trailing, QWidget *parent = nullptr)
        : QWidget(parent), bar_(theme.topBar), leading_(leading), trailing_(trailing)
    {
        setObjectName(QStringLiteral("page-top-bar"));
        setFixedHeight(bar_.height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        title_ = new QLabel(QStringLiteral("通讯录"), this);
        title_->setObjectName(QStringLiteral("contactsTitle"));
        title_->setAccessibleName(title_->text());
        title_->setTextFormat(Qt::PlainText);
        title_->setAlignment(Qt::AlignCenter);
        title_->setFont(theme.font(OvixTextRole::titleMedium));
        QPalette colours = title_->palette();
        colours.setColor(QPalette::WindowText, bar_.foreground);
        title_->setPalette(colours);
        // Reparenting gives the bar ownership of both widgets. No layout manages them, so place()
        // has to position them on each resize and layout request.
        leading_->setParent(this);
        trailing_->setParent(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), bar_.background); }
    void resizeEvent(QResizeEvent *) override { place(); }

    bool event(QEvent *event) override
    {
        // The way back to the top takes room only while it shows: it asks again as it changes.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

private:
    void place()
    {
        const QSize lead = leading_->sizeHint();
        // Centred in the 56 pixel slot, then moved 4 to the right: a button 40 wide starts at (56
        // - 40) / 2 + 4 = 12.
        leading_->setGeometry((kContactsBarSlot - lead.width()) / 2 + 4, (height() - lead.height()) / 2,
                              lead.width(), lead.height());
        const QSize trail = trailing_->sizeHint();
        trailing_->setGeometry(width() - 8 - trail.width(), (height() - trail.height()) / 2, trail.width(),
                               trail.height());
        // The same margin on both sides keeps the title centred in the bar, whatever the actions
        // need. With actions 96 wide, side is 104 and a 360 wide bar leaves the title 152; a bar
        // too narrow for both margins gives it width 0.
        const int side = qMax(kContactsBarSlot, trail.width() + 8);
        title_->setGeometry(side, 0, qMax(0, width() - 2 * side), height());
    }

    OvixTopBarTheme bar_;
    QWidget *leading_;
    QWidget *trailing_;
    QLabel *title_;
};

FriendTapRow *contactsEntry(const OvixTheme &theme, const QString &key, OvixColorGlyph glyph, const QString &text)
{
    auto *row = new FriendTapRow(theme, key, kContactsEntryHeight);
    row->setAccessibleName(text);
    row->line()->addWidget(new OvixColorIcon(glyph, 28));
    QLabel *label = friendLabel(theme, text, 16, theme.colours().textPrimary);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->line()->addWidget(label, 1);
    return row;
}

} // namespace

// Initialisation order counts here: the base takes the theme before `args` is moved from, and
// rowHeight_, declared after args_, reads the text scale from the stored copy.
ContactsPage::ContactsPage(ContactsPageArgs args, QWidget *parent)
    : OvixScaffold(args.screens.theme, parent), args_(std::move(args)), rowHeight_(contactRowHeight(args_.textScale))
{
    setObjectName(QStringLiteral("contactsPage"));
    const OvixTheme &theme = args_.screens.theme;
    const SkinPalette &colours = theme.colours();
    state_ = new ContactsState(args_.screens.client, args_.screens.session, args_.deps, this);
    index_ = new ContactIndexState(args_.timers, this);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("contactsList"));
    model_ = new ContactLineModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ContactLineDelegate(theme, args_.screens.faces, rowHeight_, list_));
    setupRowList(list_, colours.pageBg);
    // Only the bar's display is off. Its value and range still work, and both jumpTo() and the
    // index's reveal depend on them.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *toTop = new ScrollToTopButton(list_);
    auto *actions = new HomeTopActions(theme, QStringLiteral("contacts"), args_.search, args_.plus);
    setAppBar(new ContactsTopBar(theme, toTop, actions));

    auto *whole = new QWidget;
    whole_ = new QStackedLayout(whole);
    loading_ = friendLoadingView(theme);
    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *entries = new QWidget;
    entries->setAutoFillBackground(true);
    QPalette entryColours = entries->palette();
    entryColours.setColor(QPalette::Window, colours.surface);
    entries->setPalette(entryColours);
    auto *entryColumn = new QVBoxLayout(entries);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(0);
    requests_ = contactsEntry(theme, QStringLiteral("contactsEntry-requests"), OvixColorGlyph::personAdd,
                              QStringLiteral("新的朋友"));
    requestBadge_ = new FriendRequestCountBadge(0, QStringLiteral("contactsRequestBadge"));
    requestBadge_->hide();
    requests_->line()->addWidget(requestBadge_);
    requests_->setAction([this] { openRequests(); });
    FriendTapRow *tags = contactsEntry(theme, QStringLiteral("contactsEntry-tags"), OvixColorGlyph::tag,
                                       QStringLiteral("分组标签"));
    tags->setAction([this] { openTags(); });
    entryColumn->addWidget(requests_);
    entryColumn->addWidget(tags);
    column->addWidget(entries);

    auto *bodyHost = new QWidget;
    body_ = new QStackedLayout(bodyHost);
    failed_ = new QWidget;
    auto *failedColumn = new QVBoxLayout(failed_);
    failedColumn->addStretch(1);
    QLabel *failedText = friendLabel(theme, QStringLiteral("联络暂时打不开"), 14, colours.textSecondary,
                                     QStringLiteral("contactsLoadError"));
    failedText->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(failedText);
    failedColumn->addSpacing(16);
    OvixButton *retry = friendTextButton(theme, QStringLiteral("重试"), QStringLiteral("contactsRetry"));
    retry->setAction([this] { state_->reload(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    empty_ = friendLabel(theme, QStringLiteral("还没有联络人"), 14, colours.textHint, QStringLiteral("contactsEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    listHost_ = new QWidget;
    list_->setParent(listHost_);
    indexBar_ = new ContactIndexBar(theme, index_, [this](const QString &letter, bool withBubble) {
        pickLetter(letter, withBubble);
    }, listHost_);
    bubble_ = new ContactIndexBubble(theme, listHost_);
    // The host has no layout, so its resize events are what give the list, index bar and bubble
    // their places.
    listHost_->installEventFilter(this);
    body_->addWidget(failed_);
    body_->addWidget(empty_);
    body_->addWidget(listHost_);
    column->addWidget(bodyHost, 1);
    whole_->addWidget(loading_);
    whole_->addWidget(content_);
    setBody(whole);

    connect(list_, &QListView::clicked, this, [this](const QModelIndex &at) {
        if (const ContactLineRef line = model_->lineAt(at.row()); line && line->person)
            openFriend(*line->person);
    });
    // Fires for the steps of a jumpTo() animation as well as for the user's own scrolling.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, index_, [this] { index_->reveal(); });
    // Using the viewport as context ends the connection with the list, even if the faces object
    // lives on.
    if (FriendFaces *faces = args_.screens.faces)
        connect(faces, &FriendFaces::arrived, list_->viewport(), [this] { list_->viewport()->update(); });
    if (FriendsBadge *badge = state_->badge()) {
        connect(badge, &FriendsBadge::unreadChanged, this, [this](int unread) { showUnread(unread); });
        // The signal reports later changes only, so the count the badge already holds is shown at
        // once.
        showUnread(badge->unread());
    }
    connect(state_, &ContactsState::changed, this, [this] { render(); });
    connect(index_, &ContactIndexState::changed, this, [this] { renderIndex(); });
    // Both connections stand before start(), whose first reload signals a change before it waits
    // for the server.
    render();
    state_->start(args_.active);
}

ContactsPage::~ContactsPage()
{
    // Runs before the base destructor deletes the child widgets, so the animation takes no further
    // step on a scroll bar that is going away.
    if (jump_)
        jump_->stop();
}

void ContactsPage::setActive(bool active)
{
    state_->setActive(active);
}

void ContactsPage::showUnread(int unread)
{
    requestBadge_->setCount(unread);
    requestBadge_->setVisible(unread > 0);
}

void ContactsPage::render()
{
    switch (state_->body()) {
    case ContactsState::Body::loading:
        // Loading hides the two entries as well, while the other bodies keep them visible. The
        // early return leaves the model and index letters as they were until the read ends.
        whole_->setCurrentWidget(loading_);
        return;
    case ContactsState::Body::failed:
        body_->setCurrentWidget(failed_);
        break;
    case ContactsState::Body::empty:
        body_->setCurrentWidget(empty_);
        break;
    case ContactsState::Body::list:
        body_->setCurrentWidget(listHost_);
        break;
    }
    whole_->setCurrentWidget(content_);
    model_->setLines(contactLines(state_->sections(), state_->client().get()));
    // The bar's letters vary only with the star section, so this set tells it which of them have a
    // section: sections A and M give {A, M}.
    QSet<QString> present;
    for (const FriendSection &section : state_->sections())
        present.insert(section.letter);
    indexBar_->setLetters(state_->indexLetters(), present);
}

void ContactsPage::renderIndex()
{
    // The letter is set before the bubble is shown, so an old one never flashes up, and raising it
    // puts it above the list and index bar.
    const std::optional<QString> &letter = index_->bubble();
    if (letter)
        bubble_->setLetter(*letter);
    bubble_->setVisible(letter.has_value());
    if (letter)
        bubble_->raise();
}

void ContactsPage::placeOverlays()
{
    list_->setGeometry(listHost_->rect());
    indexBar_->setGeometry(listHost_->width() - kContactIndexWidth, 0, kContactIndexWidth, listHost_->height());
    indexBar_->raise();
    bubble_->move((listHost_->width() - bubble_->width()) / 2, (listHost_->height() - bubble_->height()) / 2);
}

bool ContactsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == listHost_ && event->type() == QEvent::Resize)
        placeOverlays();
    return OvixScaffold::eventFilter(watched, event);
}

void ContactsPage::pickLetter(const QString &letter, bool withBubble)
{
    index_->select(letter, withBubble);
    jumpTo(letter);
}

// Animates the scroll bar from its present value to the section's offset. The offset is computed
// from the sections and the row height, so it relies on rowHeight_ being the height the delegate
// was given.
void ContactsPage::jumpTo(const QString &letter)
{
    const std::optional<int> offset = contactSectionOffset(letter, state_->sections(), rowHeight_);
    if (!offset)
        return;
    // New lines may still await layout; doing it now makes bar->maximum() below match the current
    // rows.
    list_->doItemsLayout();
    QScrollBar *bar = list_->verticalScrollBar();
    // Two animations would both write to the scroll bar. The stopped one deletes itself, and the
    // QPointer then clears on its own.
    if (jump_)
        jump_->stop();
    auto *jump = new QVariantAnimation(this);
    jump->setObjectName(QStringLiteral("contactsJump"));
    jump->setDuration(kJumpMillis);
    jump->setStartValue(bar->value());
    // A section near the end cannot reach the top: with offset 1800 and maximum 1500, the scroll
    // stops at 1500.
    jump->setEndValue(qMin(*offset, bar->maximum()));
    jump->setEasingCurve(QEasingCurve::OutCubic);
    connect(jump, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    jump_ = jump;
    jump->start(QAbstractAnimation::DeleteWhenStopped);
}

// Compares the route before and after open(), so a cover is noticed only if it happens before
// open() returns. Without a route, when something already lay on top, or when nothing covered the
// page, no read is arranged.
void ContactsPage::reloadOnReturn(const std::function<void()> &open)
{
    PageRoute *route = PageRoute::of(this);
    const bool wasOnTop = route && route->isCurrent();
    open();
    if (!wasOnTop || route->isCurrent())
        return;
    QPointer<ContactsState> state(state_);
    // The slot must end its own connection, which exists only after connect() returns; the shared
    // pointer lets it find the handle later. Thus each opening causes at most one read.
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = connect(route, &PageRoute::uncovered, state_, [state, link] {
        QObject::disconnect(*link);
        if (state)
            state->reload(true);
    });
}

void ContactsPage::openFriend(const FriendInfo &person)
{
    if (!args_.screens.openPerson)
        return;
    // The opener may change what is shown: it runs from a copy.
    auto open = args_.screens.openPerson;
    FriendOpening opening(person);
    opening.initiallyFriend = true;
    reloadOnReturn([&open, &opening] { open(opening); });
}

void ContactsPage::openRequests()
{
    if (!args_.openRequests)
        return;
    auto open = args_.openRequests;
    reloadOnReturn([this, &open] { open(this); });
}

QCoro::Task<void> ContactsPage::openTags()
{
    FriendScreens screens = args_.screens;
    // Collation is asked for at each opening, so the tag pages get the order in force now and not
    // the one this page was built with. Closing them does not read the friends again, as this
    // skips reloadOnReturn().
    screens.collation = state_->collation();
    auto *page = new ContactTagsPage(screens);
    co_await pushFriendPage(screens, this, page, QStringLiteral("contactTags"));
}

} // namespace orvane
