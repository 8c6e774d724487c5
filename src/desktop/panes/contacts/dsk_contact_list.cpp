/*
 * Shows the contacts column: shortcut entries on top, then one of a loading note, an empty note or
 * the sectioned list with its letter bar. Fresh inputs pass through setInputs(), which derives the
 * sections and then renders the entries, lines and letters from them. The list view reads the same
 * inputs through a pointer into its owner, so clicks and menu choices use the current handlers. A
 * letter picked in the bar is turned into a pixel offset and scrolled to.
 */
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "ui/kit/row_list.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/contacts/dsk_contact_list_delegate.h"
#include "desktop/panes/contacts/dsk_contact_list_parts.h"
#include "desktop/shell/dsk_pictures.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QHideEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *dskContactNote(const QString &key, const SkinPalette &palette)
{
    auto *label = new QLabel;
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(13);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette.textHint);
    label->setPalette(colours);
    return label;
}

} // namespace

DskContactListView::DskContactListView(const SkinPalette &palette, QWidget *parent)
    : QListView(parent), model_(new DskContactListModel(this))
{
    setObjectName(QStringLiteral("dsk-contacts"));
    setModel(model_);
    setItemDelegate(new DskContactListDelegate(palette, this));
    dskRepaintOnPictures(viewport());
    setupRowList(this, palette.pageBg);
    setCursor(Qt::PointingHandCursor);
}

QMenu *DskContactListView::menu() const
{
    return menu_;
}

// Gives nothing when the point meets no line or a line that holds no person, so callers need no
// separate check for such places.
std::optional<DskPerson> DskContactListView::personAt(const QPoint &at) const
{
    const DskContactLineRef line = model_->lineAt(indexAt(at).row());
    return line ? line->person : std::nullopt;
}

void DskContactListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class handles the release first, because the open handler may change the list or
    // what is shown around it.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !inputs_ || !inputs_->onOpen)
        return;
    if (const std::optional<DskPerson> person = personAt(event->position().toPoint()))
        inputs_->onOpen(*person);
}

void DskContactListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (const std::optional<DskPerson> person = personAt(event->pos()))
        openMenu(*person, event->globalPos());
}

void DskContactListView::openMenu(const DskPerson &person, const QPoint &globalAt)
{
    // Only one menu is open at a time. Menus delete themselves on close, and the guarded pointer
    // then becomes null, so menu() does not return a dead one.
    if (menu_)
        menu_->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("dsk-contact-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;color:#191919;border:1px solid #E6E6E6;padding:0}"
                                       "QMenu::item{padding:15px 28px;font-size:13px}"
                                       "QMenu::item:selected{background:#F2F2F2}"));
    const QList<std::pair<QString, DskContactMenu>> items = {
        {QStringLiteral("发消息"), DskContactMenu::message},
        {QStringLiteral("资料"), DskContactMenu::profile},
    };
    for (const auto &[text, choice] : items) {
        QAction *action = menu->addAction(text);
        action->setObjectName(choice == DskContactMenu::message ? QStringLiteral("dsk-contact-menu-message")
                                                                 : QStringLiteral("dsk-contact-menu-profile"));
        // popup() returns at once, so the action outlives this loop and its item list. The closure
        // therefore holds its own copies of the choice and the person, and reads the inputs only
        // when triggered.
        const DskContactMenu chosen = choice;
        // The pane may be gone when the menu closes: the menu is its child and goes with it.
        connect(action, &QAction::triggered, this, [this, person, chosen] {
            if (inputs_)
                dskRunContactMenu(*inputs_, person, chosen);
        });
    }
    menu_ = menu;
    menu->popup(globalAt);
}

void DskContactListView::scrollToOffset(int offset)
{
    // Forces any pending layout, so that the scroll bar's maximum matches lines set just before.
    // With a maximum of 640, an offset of 900 ends at 640.
    executeDelayedItemsLayout();
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(qMin(offset, bar->maximum()));
}

DskContactList::DskContactList(const SkinPalette &palette, DskContactListInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-contact-list"));
    setAutoFillBackground(true);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.pageBg);
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    entry_ = new DskNewFriendsEntry(palette);
    entry_->setOnClick([this] {
        if (inputs_.onOpenNewFriends)
            inputs_.onOpenNewFriends();
    });
    column->addWidget(entry_);
    addEntry_ = new DskContactShortcut(DskContactShortcutKind::addFriend, palette);
    addEntry_->setOnClick([this] {
        // The handler is copied before the call, because it may lead to setInputs(), which
        // replaces the stored one while it is still running.
        if (auto open = inputs_.onOpenAddFriend)
            open(this);
    });
    column->addWidget(addEntry_);
    tagsEntry_ = new DskContactShortcut(DskContactShortcutKind::contactTags, palette);
    tagsEntry_->setOnClick([this] {
        if (auto open = inputs_.onOpenContactTags)
            open(this);
    });
    column->addWidget(tagsEntry_);

    auto *bodyHost = new QWidget;
    body_ = new QStackedLayout(bodyHost);
    loading_ = dskContactNote(QStringLiteral("dsk-contacts-loading"), palette);
    loading_->setText(QStringLiteral("加载中"));
    empty_ = dskContactNote(QStringLiteral("dsk-contacts-empty"), palette);
    listHost_ = new QWidget;
    auto *listLine = new QHBoxLayout(listHost_);
    // The index bar lies over the right edge; the rows keep clear of it.
    listLine->setContentsMargins(0, 0, DskContactIndexBar::kWidth, 0);
    list_ = new DskContactListView(palette);
    // The view keeps this address. It stays valid because setInputs() assigns into the same member
    // instead of creating a new object.
    list_->setInputs(&inputs_);
    listLine->addWidget(list_);
    // The bar is a child of the host but not part of its layout, so it must be placed by hand. The
    // event filter below does that on each resize of the host.
    index_ = new DskContactIndexBar(palette, [this](const QString &letter) { jumpTo(letter); }, listHost_);
    listHost_->installEventFilter(this);
    body_->addWidget(loading_);
    body_->addWidget(empty_);
    body_->addWidget(listHost_);
    column->addWidget(bodyHost, 1);
    // Comes last, since it renders and so needs every widget above to exist.
    setInputs(std::move(inputs));
}

void DskContactList::setInputs(DskContactListInputs inputs)
{
    inputs_ = std::move(inputs);
    // Reads the people from the member, as the parameter has already been moved from.
    sections_ = dskContactSections(inputs_.people);
    render();
}

void DskContactList::render()
{
    entry_->setPending(inputs_.pending);
    addEntry_->setVisible(bool(inputs_.onOpenAddFriend));
    tagsEntry_->setVisible(bool(inputs_.onOpenContactTags));
    switch (dskContactBody(inputs_.loading, sections_)) {
    case DskContactBody::loading:
        body_->setCurrentWidget(loading_);
        break;
    case DskContactBody::empty:
        empty_->setText(inputs_.emptyText);
        body_->setCurrentWidget(empty_);
        break;
    case DskContactBody::list:
        body_->setCurrentWidget(listHost_);
        break;
    }
    // Lines and letters are refreshed whichever body is shown, so a hidden list does not keep rows
    // from earlier inputs.
    list_->lines()->setLines(dskContactLines(sections_));
    QStringList letters;
    for (const DskContactSection &section : std::as_const(sections_))
        letters.append(section.letter);
    index_->setLetters(letters);
    placeIndex();
}

void DskContactList::jumpTo(const QString &letter)
{
    // The list is not visible while a note is shown in its place or the pane is hidden, and then a
    // jump is ignored.
    if (!list_->isVisible())
        return;
    list_->scrollToOffset(dskContactOffset(letter, sections_));
}

void DskContactList::placeIndex()
{
    // Sets the bar against the right edge, centred vertically: a bar 400 high in a host of 600
    // starts at 100. A bar taller than the host starts at 0, so its first letters stay in view.
    index_->move(listHost_->width() - index_->width(), qMax(0, (listHost_->height() - index_->height()) / 2));
    index_->raise();
}

void DskContactList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised.
    // They must not count as leaving the pane, or restoring the window would lose the scroll
    // position.
    if (!event->spontaneous())
        setAside_ = true;
}

void DskContactList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The column may keep the pane behind another pane's list: a new visit starts at the top.
    if (!event->spontaneous() && setAside_)
        list_->verticalScrollBar()->setValue(0);
    setAside_ = false;
}

bool DskContactList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == listHost_ && event->type() == QEvent::Resize)
        placeIndex();
    // The resize is only observed, not consumed, so the host still handles it itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane

#include "moc_dsk_contact_list.cpp"
