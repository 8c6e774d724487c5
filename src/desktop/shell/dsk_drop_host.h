#pragma once

#include "core/base/time_source.h"
#include "desktop/ports/dsk_port_records.h"
#include "desktop/shell/dsk_drop_paths.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMimeData;

namespace orvane {

class DskDropOverlay;

// One reader per dropped item that offers a file address; a web link answers no path.
QList<DskDropReader> dskDropReaders(const QMimeData *data);
// The base names of the local files a drag carries, in order.
QStringList dskDraggedNames(const QMimeData *data);
// The operation a drag is answered with: copy when the source offers it or offers nothing,
// else move when offered, else none.
Qt::DropAction dskDropAnswer(Qt::DropActions offered);

// The drop region around the shell's stage: while files are held over it the drop overlay
// names them and the conversation that will receive them; once they are released their local
// paths go to onDrop as one drop (an empty one too: the drop port filters those).
class DskDropHost final : public QWidget
{
    Q_OBJECT
public:
    DskDropHost(QWidget *child, const QString &title, std::function<void(const DskDrop &)> onDrop,
                TimerSource &timers = systemTimers(), QWidget *parent = nullptr);

    void setTitle(const QString &title);

    bool hovering() const { return hovering_; }
    QStringList names() const { return names_; }
    DskDropOverlay *overlay() const { return overlay_; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool hovering);
    void forget();
    static QCoro::Task<void> collect(QPointer<DskDropHost> self, QList<DskDropReader> readers,
                                     std::function<void(const DskDrop &)> onDrop, TimerSource *timers);

    std::function<void(const DskDrop &)> onDrop_;
    TimerSource &timers_;
    DskDropOverlay *overlay_;
    bool hovering_ = false;
    QStringList names_;
};

} // namespace orvane
