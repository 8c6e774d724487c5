/*
 * Builds the main window's widget tree around one DskDesktopShellState and keeps it in step with
 * that state. A changed() from the state runs rebuild(), which rebinds keys, refreshes the panes,
 * hosts the stage again if its label changed and sets the column width. The first show starts the
 * shell window and the destructor stops it. Key presses travel from QShortcut objects to
 * DskShellWindow::onShortcut(), except that arrows and Enter are left to a text field that has
 * focus. Splitter drags go to the list state as horizontal deltas.
 */
#include "desktop/shell/dsk_shell_view.h"

#include "core/base/brand.h"
#include "desktop/controls/dsk_resize_layer.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/panes/cards/dsk_team_card.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_rail.h"
#include "desktop/shell/dsk_search_box.h"
#include "desktop/shell/dsk_stage.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

namespace orvane {
namespace {

bool dskIsMoveKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right
           || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

DskShellSplitter::DskShellSplitter(std::function<void(double)> onDrag, QWidget *parent)
    : QWidget(parent), onDrag_(std::move(onDrag))
{
    setObjectName(QStringLiteral("dsk-splitter"));
    setFixedWidth(kWidth);
    setCursor(Qt::SplitHCursor);
}

void DskShellSplitter::mousePressEvent(QMouseEvent *event)
{
    // lastX_ doubles as the drag flag: it is set by a left press, and moves without it are
    // ignored.
    if (event->button() == Qt::LeftButton)
        lastX_ = event->globalPosition().x();
}

void DskShellSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!lastX_)
        return;
    // Global coordinates are used because the splitter itself moves as the column resizes, which
    // would shift local ones. A press at 300 followed by moves to 304 and 301 reports +4, then -3.
    const double x = event->globalPosition().x();
    const double dx = x - *lastX_;
    lastX_ = x;
    if (dx != 0 && onDrag_)
        onDrag_(dx);
}

void DskShellSplitter::mouseReleaseEvent(QMouseEvent *)
{
    lastX_.reset();
}

void DskShellSplitter::setDark(bool dark)
{
    dark_ = dark;
    update();
}

void DskShellSplitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(dark_ ? 0xFF1E1E1E : 0xFFFFFFFF));
    // A one-pixel line along the left edge, where the splitter meets the list column.
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(dark_ ? 0xFF111111 : 0xFFE6E6E6));
}

DskDesktopShellView::DskDesktopShellView(DskDesktopShell inputs, DskShellDeps deps, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-shell"));
    // Callbacks the caller left empty get defaults bound to this view. They must be filled in
    // before deps is moved into the state below.
    if (!deps.pageChanged)
        deps.pageChanged = [this] { UpdateScope::dispatchPageChanged(this); };
    if (!deps.updateHeld) {
        deps.updateHeld = [this] {
            // Without an update controller in scope the answer is false, so nothing is held.
            const UpdateController *updates = UpdateScope::maybeOf(this);
            return updates && updates->holdsUpdate();
        };
    }
    // The card dialogs open over this view's window; the view is only read while they open.
    if (!deps.showPersonCard) {
        deps.showPersonCard = [this](DskPerson person, DskPersonCardActions actions) {
            return showDskPersonCard(this, std::move(person), std::move(actions));
        };
    }
    if (!deps.showTeamCard)
        deps.showTeamCard = [this](DskTeamCardActions actions) { return showDskTeamCard(this, std::move(actions)); };
    // Created before the child widgets, because the rail, the list column and the stage take a
    // pointer to it.
    state_ = std::make_unique<DskDesktopShellState>(std::move(inputs), std::move(deps));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    layer_ = new DskResizeLayer;
    layer_->setResizeEnabled(true);
    auto window = state_->window().ports().window;
    layer_->setResizeAction([window](DskResizeEdge edge) { window->resize(edge); });
    outer->addWidget(layer_);

    content_ = new QWidget;
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new DskRail(state_.get());
    list_ = new DskListColumn(state_.get());
    DskDesktopShellState *state = state_.get();
    splitter_ = new DskShellSplitter([this, state](double dx) { state->list().dragSplitter(dx, width()); });
    stage_ = new DskStage(state, Brand::current().displayName);
    row->addWidget(rail_);
    row->addWidget(list_);
    row->addWidget(splitter_);
    layer_->setChild(content_);
    // The stage is not added with the other panes: hostStage() appends it, possibly inside a drop
    // host, and so needs content_ and its row to exist.
    hostStage();

    connect(state, &DskDesktopShellState::changed, this, [this] { rebuild(); });
    connect(&state->search(), &DskShellSearch::focusRequested, this,
            [this] { list_->searchBox()->field()->setFocus(Qt::ShortcutFocusReason); });
    bindKeys();
    // The sender is the application object, which outlives this view, so the link is kept for the
    // destructor to cut early.
    focusLink_ = connect(qApp, &QApplication::focusChanged, this, [this] { syncMoveKeys(); });
    placeColumn();
}

void DskDesktopShellView::bindKeys()
{
    // This runs on each rebuild, so the shortcuts are made anew only when the set of keys differs,
    // as when Enter comes or goes with the thread board.
    const DskShortcutMap map = state_->window().shortcutMap();
    if (map.keys() == boundKeys_)
        return;
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    boundKeys_ = map.keys();
    DskShellWindow *shell = &state_->window();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const DskShortcutIntent intent = it.value();
        // One intent may need two shortcuts: an entry for Shift+Return also yields
        // Shift+Keypad+Enter, because Qt reports the keypad key as Key_Enter with its own
        // modifier.
        QList<QKeyCombination> keys{QKeyCombination::fromCombined(it.key())};
        // The keypad's Enter is Enter too.
        if (keys.first().key() == Qt::Key_Return)
            keys.append(QKeyCombination(keys.first().keyboardModifiers() | Qt::KeypadModifier, Qt::Key_Enter));
        for (const QKeyCombination &key : keys) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
            // The mark lets syncMoveKeys() find these shortcuts without decoding their key
            // sequences.
            if (dskIsMoveKey(key.key()))
                shortcut->setProperty("dskMoveKey", true);
            connect(shortcut, &QShortcut::activated, this, [this, shell, intent, key] {
                // Arrows and Enter belong to a focused text field (a member filter, a name
                // being edited); only the search box hands them to the shell.
                if (dskIsMoveKey(key.key())) {
                    // Covers a move shortcut that still fires while a field has focus: the press
                    // is passed on to the field and the shell's intent does not run.
                    if (QWidget *field = foreignTextFocus()) {
                        syncMoveKeys(); // off now: the key reaches the field, not this shortcut
                        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
                        QCoreApplication::sendEvent(field, &press);
                        return;
                    }
                }
                shell->onShortcut(intent);
            });
            shortcuts_.append(shortcut);
        }
    }
    // New shortcuts start out enabled, so they have to be matched to the current focus at once.
    syncMoveKeys();
}

void DskDesktopShellView::syncMoveKeys()
{
    const bool shellKeys = foreignTextFocus() == nullptr;
    for (QShortcut *shortcut : std::as_const(shortcuts_))
        if (shortcut->property("dskMoveKey").toBool())
            shortcut->setEnabled(shellKeys);
}

QWidget *DskDesktopShellView::foreignTextFocus() const
{
    // This is the window's own focus widget, which Qt remembers even while another window is
    // active.
    QWidget *focus = window()->focusWidget();
    if (!focus || focus == list_->searchBox()->field())
        return nullptr;
    // The test goes by widget type, not by read-only state: a read-only QTextEdit keeps its arrow
    // keys too, while a combo box counts only when it is editable.
    const bool editable = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
                          || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus)
                          || (qobject_cast<QComboBox *>(focus) && static_cast<QComboBox *>(focus)->isEditable());
    return editable ? focus : nullptr;
}

DskDesktopShellView::~DskDesktopShellView()
{
    // Focus moves while the children go: nothing of this view may answer it by then.
    disconnect(focusLink_);
    // If no update controller was found this connection is empty, and disconnecting it does
    // nothing.
    disconnect(updatesLink_);
    // Must run while state_ still exists. For a view that was never shown, stop() returns at once.
    state_->window().stop();
}

void DskDesktopShellView::hostStage()
{
    // The drop overlay names the open conversation, so the stage is hosted again when it changes.
    const std::optional<DskListEntry> selected = state_->list().selected();
    const QString label = selected ? selected->title : QString();
    // stageHost_ is a QPointer, so a host deleted elsewhere reads as null and the stage is hosted
    // again even under the same label.
    if (stageHost_ && label == stageLabel_)
        return;
    stageLabel_ = label;
    auto *row = static_cast<QHBoxLayout *>(content_->layout());
    QPointer<QWidget> old = stageHost_;
    if (old && old != stage_) {
        row->removeWidget(old);
        // The stage is detached first, because deleting the old host would delete its children and
        // the stage with them.
        stage_->setParent(nullptr);
        delete old;
    } else if (old) {
        row->removeWidget(old);
    }
    const DskPorts &ports = state_->window().ports();
    // Without a drop port the stage is its own host, which is why the code above takes it out of
    // the row but does not delete it.
    QWidget *host = ports.drops ? ports.drops->host(stage_, label) : stage_;
    stageHost_ = host;
    row->addWidget(host, 1);
    // Qt hides a widget when its parent changes, so the stage has to be shown again after a move.
    stage_->show();
}

void DskDesktopShellView::rebuild()
{
    bindKeys();
    rail_->refresh();
    list_->refresh();
    // Read after the list's refresh, so the splitter follows the colours the column has now.
    splitter_->setDark(!list_->light());
    stage_->refresh();
    hostStage();
    placeColumn();
}

void DskDesktopShellView::placeColumn()
{
    // While the view has no width, the last size the list state noted stands in. The resulting
    // column width is cut to whole pixels, so 280.7 becomes 280.
    const double width = this->width() > 0 ? this->width() : state_->list().lastSize().width();
    list_->setFixedWidth(int(state_->list().listWidthIn(width)));
}

void DskDesktopShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the window again must not start the shell a second time.
    if (started_)
        return;
    started_ = true;
    if (UpdateController *updates = UpdateScope::maybeOf(this))
        updatesLink_ = connect(updates, &UpdateController::changed, this, [this] { rail_->refresh(); });
    state_->window().start();
    rebuild();
    // After the first frame has been painted.
    QPointer<DskDesktopShellView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->state_->window().afterFirstFrame();
    });
}

void DskDesktopShellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The noted size is also what DskShellWindow::frame() reports when the main window closes or
    // quits.
    state_->list().noteLayoutSize(QSizeF(size()));
    placeColumn();
}

} // namespace orvane
