/*
 * Takes drags of file addresses over the wrapped child, shows an overlay while they hover and
 * turns a release into one list of paths. Entering decides whether the drag is taken, moves gather
 * the names to show, and forget() clears both on leaving or once the paths are in. A drop runs
 * from dskDropReaders() through collect() to the onDrop callback. The timer source is held by
 * reference and must outlive the host and a collection still running.
 */
#include "desktop/shell/dsk_drop_host.h"

#include "chat/composer/win_composer_draft.h"
#include "desktop/shell/dsk_drop_overlay.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

QList<DskDropReader> dskDropReaders(const QMimeData *data)
{
    QList<DskDropReader> readers;
    if (!data || !data->hasUrls())
        return readers;
    // Qt hands the whole drag over at once, so every item answers at once.
    for (const QUrl &url : data->urls()) {
        // The address is captured by value because the reader may run after the drag's data is
        // gone. A web link still answers, with nullopt: one local file and one link make two
        // readers but only one dragged name.
        readers.append([url](DskDropPathSink onPath, std::function<void()>) {
            if (url.isLocalFile())
                onPath(url.toLocalFile());
            else
                onPath(std::nullopt);
        });
    }
    return readers;
}

QStringList dskDraggedNames(const QMimeData *data)
{
    QStringList names;
    if (!data || !data->hasUrls())
        return names;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            names.append(dskBaseName(url.toLocalFile()));
    }
    return names;
}

// Copy wins over move: copy and move together give copy, move alone gives move, and link alone
// gives IgnoreAction, on which dragEnterEvent() leaves the drag untaken.
Qt::DropAction dskDropAnswer(Qt::DropActions offered)
{
    if (offered == Qt::IgnoreAction || offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (offered.testFlag(Qt::MoveAction))
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

// The overlay is a child outside the layout, so it can cover the stage instead of taking space
// beside it; its geometry is therefore set by hand in setHovering() and resizeEvent().
DskDropHost::DskDropHost(QWidget *child, const QString &title, std::function<void(const DskDrop &)> onDrop,
                         TimerSource &timers, QWidget *parent)
    : QWidget(parent), onDrop_(std::move(onDrop)), timers_(timers), overlay_(new DskDropOverlay(this))
{
    setObjectName(QStringLiteral("dsk-drop-host"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    overlay_->setTitle(title);
    overlay_->hide();
}

void DskDropHost::setTitle(const QString &title) { overlay_->setTitle(title); }

void DskDropHost::setHovering(bool hovering)
{
    hovering_ = hovering;
    if (hovering) {
        overlay_->setGeometry(rect());
        // The wrapped child joined the host after the overlay was made and would otherwise lie
        // above it.
        overlay_->raise();
        overlay_->show();
    } else {
        overlay_->hide();
    }
}

void DskDropHost::forget()
{
    setHovering(false);
    // Moves only ever append names, so those of one drag would show up in the next without this.
    names_.clear();
    overlay_->setNames(names_);
}

void DskDropHost::dragEnterEvent(QDragEnterEvent *event)
{
    // Only file addresses are taken; a drag of plain text passes by.
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return;
    const Qt::DropAction answer = dskDropAnswer(event->possibleActions());
    if (answer == Qt::IgnoreAction)
        return;
    event->setDropAction(answer);
    event->accept();
    setHovering(true);
}

void DskDropHost::dragMoveEvent(QDragMoveEvent *event)
{
    // The move repeats while the pointer moves: each name is counted once.
    bool grew = false;
    for (const QString &name : dskDraggedNames(event->mimeData())) {
        if (!names_.contains(name)) {
            names_.append(name);
            grew = true;
        }
    }
    if (grew)
        overlay_->setNames(names_);
    const Qt::DropAction answer = dskDropAnswer(event->possibleActions());
    if (answer == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(answer);
    event->accept();
}

void DskDropHost::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event);
    forget();
}

void DskDropHost::dropEvent(QDropEvent *event)
{
    // The mime data belongs to the event, so the addresses are copied into readers before this
    // handler returns.
    QList<DskDropReader> readers = dskDropReaders(event->mimeData());
    const Qt::DropAction answer = dskDropAnswer(event->possibleActions());
    if (answer != Qt::IgnoreAction) {
        event->setDropAction(answer);
        event->accept();
    }
    // The returned task is not awaited and runs on by itself. That is why collect() is static and
    // works on a guarded pointer and copies: the host may be destroyed before the paths arrive.
    collect(QPointer<DskDropHost>(this), std::move(readers), onDrop_, &timers_);
}

QCoro::Task<void> DskDropHost::collect(QPointer<DskDropHost> self, QList<DskDropReader> readers,
                                       std::function<void(const DskDrop &)> onDrop, TimerSource *timers)
{
    auto collecting = dskCollectDropPaths(std::move(readers), *timers);
    const QStringList paths = co_await collecting;
    // The overlay stays up from the release until this point, as dropEvent() does not clear it.
    if (self)
        self->forget();
    // Handed on even when the host went away meanwhile: the files were released on purpose.
    if (onDrop)
        onDrop(DskDrop{paths});
}

void DskDropHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}

} // namespace orvane

#include "moc_dsk_drop_host.cpp"
