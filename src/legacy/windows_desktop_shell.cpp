/*
 * Builds a three-pane window body and keeps it in step with two sources: the shell's own state and
 * the slots record handed in by the home. Widgets are created once in the constructor, and later
 * calls change state_ or slots_ and then run the refresh methods, which derive what is shown from
 * those two. review_ is fixed at construction and decides whether samples or slots are read. Panes
 * from the slots belong to the home and are only lent to host widgets here, so they must be
 * released before this widget's children are destroyed.
 */
#include "legacy/windows_desktop_shell.h"

#include "desktop/controls/dsk_widths.h"
#include "desktop/shell/win_skin_spec.h"
#include "legacy/win_glyphs.h"
#include "legacy/win_shell_parts.h"
#include "legacy/win_thread_delegate.h"
#include "legacy/win_thread_model.h"
#include "ui/theme/app_colors.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

WindowsDesktopShell::WindowsDesktopShell(bool review, std::optional<WinLiveSlots> slots,
                                         std::optional<QString> initialPane, OvixTheme theme, QWidget *parent)
    : QWidget(parent), review_(review), theme_(std::move(theme)), slots_(std::move(slots)), state_(initialPane)
{
    setObjectName(QStringLiteral("win-desktop-shell"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.pageBg);
    setPalette(palette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new WinRail(theme_, this);
    connect(rail_, &WinRail::chosen, this, &WindowsDesktopShell::choosePane);
    row->addWidget(rail_);
    panes_ = new QStackedWidget(this);
    row->addWidget(panes_, 1);
    // The pages must be added in the numeric order of WinNav, because refresh() casts the current
    // pane to a page index.
    panes_->addWidget(buildChats());
    contactsHost_ = winPaneHost(panes_);
    panes_->addWidget(contactsHost_);
    meHost_ = winPaneHost(panes_);
    panes_->addWidget(meHost_);
    // Has to come after all pages and hosts exist, since it writes to the rail, the list, the
    // stage and both hosts without null checks.
    refresh();
    // Once at start: the sample thread shows its newest messages.
    scrollChatToEnd();
}

WindowsDesktopShell::~WindowsDesktopShell()
{
    // The home's panes are not ours: they leave before our children go.
    if (slots_) {
        for (QWidget *pane : {slots_->chatStage.data(), slots_->contactsPane.data(), slots_->mePane.data()}) {
            // A pane is released only while it still sits inside this shell; one that was deleted
            // or has moved to another parent is left as it is. Without the release, the QWidget
            // destructor would delete the home's panes along with our children.
            if (pane && pane->parentWidget() && isAncestorOf(pane))
                pane->setParent(nullptr);
        }
    }
}

QWidget *WindowsDesktopShell::buildChats()
{
    auto *page = new QWidget(panes_);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildListColumn());
    // In the soft look the rule stays in the layout but is drawn transparent, so both looks share
    // one widget structure.
    auto *rule = new WinRule(WinSkinSpec::parse().softLook ? QColor(Qt::transparent) : theme_.colours().divider, page);
    row->addWidget(rule);
    row->addWidget(buildStage(), 1);
    return page;
}

QWidget *WindowsDesktopShell::buildListColumn()
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    listColumn_ = new QWidget(this);
    listColumn_->setObjectName(QStringLiteral("win-session-list"));
    listColumn_->setAutoFillBackground(true);
    QPalette palette = listColumn_->palette();
    QColor fill = theme_.pageBg;
    if (skin.softLook) {
        QColor mint = QColor::fromRgba(0xFFE8F3E8);
        const QColor bar = theme_.colours().barBg;
        // The soft look mixes 72 percent mint with 28 percent of the theme's bar colour, channel
        // by channel. With a white bar, red becomes 232 * 0.72 + 255 * 0.28, about 238.
        fill = QColor::fromRgbF(mint.redF() * 0.72 + bar.redF() * 0.28, mint.greenF() * 0.72 + bar.greenF() * 0.28,
                                mint.blueF() * 0.72 + bar.blueF() * 0.28);
    }
    palette.setColor(QPalette::Window, fill);
    listColumn_->setPalette(palette);
    // A starting width for a 1024 wide window; resizeEvent() replaces it with one taken from the
    // real window.
    listColumn_->setFixedWidth(int(winSessionListWidth(1024)));
    auto *column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(winListHeader(theme_, QStringLiteral("会话"), skin.label.toString(), review_, listColumn_));
    search_ = winSearchBox(theme_, listColumn_);
    connect(search_, &QLineEdit::textChanged, this, &WindowsDesktopShell::setSearch);
    auto *searchRow = new QWidget(listColumn_);
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 0, 12, 8);
    searchLayout->addWidget(search_);
    column->addWidget(searchRow);

    listStack_ = new QStackedWidget(listColumn_);
    model_ = new WinThreadModel(this);
    delegate_ = new WinThreadDelegate(theme_, this);
    list_ = new QListView(listStack_);
    list_->setObjectName(QStringLiteral("win-thread-list"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    // The view then takes one row's size for all of them, so the delegate must give every row the
    // same height.
    list_->setUniformItemSizes(true);
    // The view's own selection is off because the highlight follows the key given to the delegate
    // in refreshList(), not the last click.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->viewport()->setAutoFillBackground(false);
    list_->setCursor(Qt::PointingHandCursor);
    // A click in live mode changes nothing here by itself. It asks the home to open the key, and
    // the highlight moves when setSlots() brings a record with the new selectedKey.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const QString key = model_->viewAt(index.row()).key;
        if (review_) {
            selectSample(key);
        } else if (slots_ && slots_->open) {
            slots_->open(key);
        }
    });
    listStack_->addWidget(list_);
    listNote_ = winCentredText(theme_, QStringLiteral("win-list-note"), listStack_);
    listStack_->addWidget(listNote_);
    column->addWidget(listStack_, 1);
    return listColumn_;
}

QWidget *WindowsDesktopShell::buildStage()
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    auto *stage = new QWidget(this);
    stage->setObjectName(QStringLiteral("win-chat"));
    stage->setAutoFillBackground(true);
    QPalette palette = stage->palette();
    palette.setColor(QPalette::Window, skin.softLook ? theme_.pageBg : theme_.colours().neutralFill);
    stage->setPalette(palette);
    auto *column = new QVBoxLayout(stage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new WinChatHeader(theme_, stage);
    headerFace_ = header->face();
    headerTitle_ = header->title();
    headerSubtitle_ = header->subtitle();
    column->addWidget(header);

    // One of three pages shows at a time: the home's chat, a centred note or the sample messages.
    // refreshStage() picks it.
    stageBody_ = new QStackedWidget(stage);
    liveStageHost_ = winPaneHost(stageBody_);
    stageBody_->addWidget(liveStageHost_);
    stageNote_ = winCentredText(theme_, QStringLiteral("win-stage-note"), stageBody_);
    stageBody_->addWidget(stageNote_);
    messages_ = new QScrollArea(stageBody_);
    messages_->setObjectName(QStringLiteral("win-sample-messages"));
    messages_->setWidgetResizable(true);
    messages_->setFrameShape(QFrame::NoFrame);
    messages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messages_->viewport()->setAutoFillBackground(false);
    stageBody_->addWidget(messages_);
    column->addWidget(stageBody_, 1);
    // In live mode composer_ and composerField_ stay null, so code that uses them must check
    // review_ or the pointer first.
    if (review_) {
        composer_ = buildComposer();
        column->addWidget(composer_);
    }
    return stage;
}

QWidget *WindowsDesktopShell::buildComposer()
{
    auto *strip = new WinComposerStrip(theme_, this);
    composerField_ = strip->field();
    // The Enter key and the send button share sendSample(), so both follow the same rules for text
    // that is refused.
    connect(composerField_, &QLineEdit::returnPressed, this, &WindowsDesktopShell::sendSample);
    connect(strip, &WinComposerStrip::sendTapped, this, &WindowsDesktopShell::sendSample);
    return strip;
}

QWidget *WindowsDesktopShell::buildSampleContacts()
{
    // Created without a parent; refreshPanes() keeps the pointer and puts the pane into its host
    // right after this returns.
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("win-sample-contacts"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(winListHeader(theme_, QStringLiteral("联系人"), QString(), true, pane));
    for (const WinMockContact &contact : winMockContacts())
        column->addWidget(new WinContactRow(theme_, contact, pane));
    column->addStretch(1);
    return pane;
}

QWidget *WindowsDesktopShell::buildMeForm(bool reviewForm)
{
    // The switch value lives in state_: the form gets it as a starting value and reports flips
    // back.
    auto *form = new WinMeForm(theme_, reviewForm, state_.switchOn());
    connect(form, &WinMeForm::switchFlipped, this, [this] { state_.flipSwitch(); });
    return form;
}

QWidget *WindowsDesktopShell::phaseNote(const QString &title, const QString &text)
{
    return winPhaseNote(theme_, title, text);
}

void WindowsDesktopShell::setSlots(WinLiveSlots slots)
{
    // The old chat stage must be let go before slots_ is overwritten, as its pointer is gone
    // afterwards. When the new record carries the same stage it stays where it is, so an update of
    // the list alone does not take the running chat out of the window.
    if (slots_ && slots_->chatStage && slots_->chatStage != slots.chatStage && isAncestorOf(slots_->chatStage))
        slots_->chatStage->setParent(nullptr);
    slots_ = std::move(slots);
    refresh();
}

void WindowsDesktopShell::choosePane(WinNav pane)
{
    // setPane() returning false ends the call here, so no refresh, page report or signal follows.
    // Otherwise the refresh comes first, and listeners to paneChanged find the new pane already
    // showing.
    if (!state_.setPane(pane))
        return;
    refresh();
    UpdateScope::dispatchPageChanged(this);
    Q_EMIT paneChanged(pane);
}

void WindowsDesktopShell::focusSearch()
{
    // The pane is switched first so that the search box is on the visible page when it takes the
    // focus.
    choosePane(WinNav::chats);
    if (search_) {
        search_->setFocus(Qt::OtherFocusReason);
        search_->selectAll();
    }
}

void WindowsDesktopShell::setSearch(const QString &text)
{
    if (state_.search() == text)
        return;
    // The state is stored before the box is written, because setText() emits textChanged and so
    // calls this method again. For setSearch("林") from code, the inner call finds the text already
    // stored and returns at once, and the outer call refreshes a single time.
    state_.setSearch(text);
    if (search_->text() != text)
        search_->setText(text);
    refreshList();
    refreshStage();
}

void WindowsDesktopShell::selectSample(const QString &id)
{
    // The selection is stored first, since both refreshes read it back through selectedSample():
    // the list for its highlight, the stage for its header and messages.
    state_.select(id);
    refreshList();
    refreshStage();
    scrollChatToEnd();
}

void WindowsDesktopShell::sendSample()
{
    if (!review_ || !composerField_)
        return;
    // When send() refuses the text, it stays in the field for the user to go on editing; the field
    // is cleared only after a message was accepted.
    if (!state_.send(composerField_->text()))
        return;
    composerField_->clear();
    refreshStage();
    scrollChatToEnd();
}

QString WindowsDesktopShell::listNote() const
{
    // Looks at which page is showing rather than at the label's text alone, so the answer matches
    // what the user sees.
    return listStack_->currentWidget() == listNote_ ? listNote_->text() : QString();
}

int WindowsDesktopShell::listColumnWidth() const { return listColumn_->width(); }

void WindowsDesktopShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width follows the top-level window, not this widget, so the column keeps its proportion
    // to the window when the shell is embedded with other widgets beside it.
    listColumn_->setFixedWidth(int(winSessionListWidth(window() == this ? width() : window()->width())));
}

void WindowsDesktopShell::refresh()
{
    // Review mode wins even if slots were passed in, and the rail then shows the placeholder name
    // without a picture.
    const bool live = !review_ && slots_;
    rail_->show(state_.pane(), live ? slots_->ownName : QStringLiteral("我"),
                live ? slots_->ownAvatarUrl : std::nullopt);
    panes_->setCurrentIndex(int(state_.pane()));
    refreshList();
    refreshStage();
    refreshPanes();
}

void WindowsDesktopShell::refreshList()
{
    QString note;
    QList<WinThreadView> views;
    std::optional<QString> selected;
    if (review_) {
        for (const WinMockThread &thread : state_.visibleSamples())
            views.append(WinThreadView::fromMock(thread));
        if (const std::optional<WinMockThread> thread = state_.selectedSample())
            selected = thread->id;
        if (views.isEmpty())
            note = QStringLiteral("没有匹配的会话");
    } else if (slots_) {
        // The search narrows only the list. refreshStage() looks the selected key up in the
        // unfiltered slots_->views, so an open chat keeps its header while a search hides its row.
        views = winFilterViews(slots_->views, state_.search());
        selected = slots_->selectedKey;
        if (views.isEmpty()) {
            // Loading is checked first, so an empty list that is still being read is not reported
            // as a search without matches. The home's own emptyText applies only when neither case
            // holds.
            if (slots_->loading)
                note = QStringLiteral("正在加载会话");
            else if (!state_.search().trimmed().isEmpty())
                note = QStringLiteral("没有匹配的会话");
            else
                note = slots_->emptyText;
        }
    } else {
        note = QStringLiteral("会话\n真实会话列表在阶段 B 接入。右侧仍是现有页面。");
    }
    // The key is set before setViews() so that repaints caused by its signals already use the new
    // highlight. The key is not part of the model, so a changed selection alone gives no
    // dataChanged; the explicit viewport update below redraws the rows in that case.
    delegate_->setSelectedKey(selected);
    model_->setViews(views);
    list_->viewport()->update();
    listNote_->setText(note);
    listStack_->setCurrentWidget(views.isEmpty() ? static_cast<QWidget *>(listNote_) : list_);
}

void WindowsDesktopShell::refreshStage()
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    std::optional<WinThreadView> thread;
    if (review_) {
        if (const std::optional<WinMockThread> sample = state_.selectedSample())
            thread = WinThreadView::fromMock(*sample);
    } else if (slots_ && slots_->selectedKey) {
        for (const WinThreadView &view : slots_->views)
            if (view.key == *slots_->selectedKey) {
                thread = view;
                break;
            }
    }
    // Without a thread the face is hidden and its old spec is left in place. The seed comes from
    // the title, so equal titles get equal seeds and a renamed conversation gets a new one.
    headerFace_->setVisible(thread.has_value());
    if (thread)
        headerFace_->setSpec(WinAvatarSpec{thread->title, winNameSeed(thread->title), 32, thread->team, true,
                                           thread->avatarUrl});
    headerTitle_->setText(thread ? thread->title : QStringLiteral("会话"));
    if (review_)
        headerSubtitle_->setText(QStringLiteral("UI_MOCK · 设计评审示例"));
    else if (!thread)
        headerSubtitle_->setText(skin.label.toString());
    else
        headerSubtitle_->setText(thread->team ? QStringLiteral("群聊") : QStringLiteral("单聊"));

    if (review_) {
        if (thread) {
            refreshMessages();
            stageBody_->setCurrentWidget(messages_);
        } else {
            stageNote_->setText(QStringLiteral("没有匹配的会话"));
            stageBody_->setCurrentWidget(stageNote_);
        }
        // Hidden while no sample is selected, as a typed message would have no thread to go to.
        composer_->setVisible(thread.has_value());
        return;
    }
    if (!slots_) {
        stageNote_->setText(QStringLiteral("聊天\n登录后的真实会话在阶段 B 接入。"));
        stageBody_->setCurrentWidget(stageNote_);
        return;
    }
    // Placed again on each live refresh, because a new slots record may bring a different chat
    // widget.
    placePane(liveStageHost_, slots_->chatStage, nullptr);
    stageBody_->setCurrentWidget(liveStageHost_);
}

void WindowsDesktopShell::refreshMessages()
{
    const std::optional<WinMockThread> thread = state_.selectedSample();
    if (!thread)
        return;
    auto *list = new WinSampleMessages(theme_, *thread, state_.messagesOf(*thread));
    // takeWidget() hands ownership back to the caller, so the old list is deleted here. On the
    // first call it returns null, which delete accepts. setWidget() then makes the scroll area the
    // owner of the new list.
    delete messages_->takeWidget();
    messages_->setWidget(list);
}

void WindowsDesktopShell::refreshPanes()
{
    // The shell's own panes are built on first need and kept, so the form is not rebuilt on each
    // refresh. One pointer can serve both the sample pane and the live placeholder because review_
    // does not change after construction.
    if (review_) {
        if (!ownContacts_)
            ownContacts_ = buildSampleContacts();
        placePane(contactsHost_, ownContacts_, nullptr);
        if (!ownMe_)
            ownMe_ = buildMeForm(true);
        placePane(meHost_, ownMe_, nullptr);
        return;
    }
    if (slots_ && slots_->contactsPane) {
        placePane(contactsHost_, slots_->contactsPane, nullptr);
    } else {
        if (!ownContacts_)
            ownContacts_ = phaseNote(QStringLiteral("联系人"), QStringLiteral("通讯录在阶段 B 放进这一栏。"));
        placePane(contactsHost_, ownContacts_, nullptr);
    }
    if (slots_ && slots_->mePane) {
        placePane(meHost_, slots_->mePane, nullptr);
    } else {
        if (!ownMe_)
            ownMe_ = buildMeForm(false);
        placePane(meHost_, ownMe_, nullptr);
    }
}

void WindowsDesktopShell::placePane(QWidget *host, QWidget *pane, QWidget *)
{
    winPlaceInHost(host, pane);
}

void WindowsDesktopShell::scrollChatToEnd()
{
    // After the next frame, and only while the screen and its list are still there.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || !messages_ || !messages_->widget())
            return;
        QScrollBar *bar = messages_->verticalScrollBar();
        // A maximum of zero means all messages fit, so there is nowhere to scroll.
        if (bar->maximum() > 0)
            bar->setValue(bar->maximum());
    });
}

} // namespace orvane

#include "moc_windows_desktop_shell.cpp"
