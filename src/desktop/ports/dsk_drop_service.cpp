#include "desktop/ports/dsk_drop_service.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

namespace {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

DskDropHost::DskDropHost(QWidget *content, const QString &label, std::function<void(const DskDrop &)> onDrop,
                         QWidget *parent)
    : QWidget(parent), onDrop_(std::move(onDrop)), overlay_(new QLabel(this))
{
    setObjectName(QStringLiteral("dsk-drop-host"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    overlay_->setObjectName(QStringLiteral("dsk-drop-overlay"));
    overlay_->setTextFormat(Qt::PlainText); // the label is a conversation's title
    overlay_->setAlignment(Qt::AlignCenter);
    overlay_->setText(label.isEmpty() ? QStringLiteral("拖放文件到此处") : QStringLiteral("发送给 ") + label);
    overlay_->setAutoFillBackground(true);
    overlay_->hide();
}

void DskDropHost::dragEnterEvent(QDragEnterEvent *event)
{
    if (localPaths(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    overlay_->setGeometry(rect());
    overlay_->raise();
    overlay_->show();
}

void DskDropHost::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event);
    overlay_->hide();
}

void DskDropHost::dropEvent(QDropEvent *event)
{
    overlay_->hide();
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    if (onDrop_)
        onDrop_(DskDrop{paths});
}

void DskDropHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}

QWidget *DskPluginDropService::host(QWidget *content, const QString &label)
{
    QPointer<DskPluginDropService> self(this);
    return new DskDropHost(content, label, [self](const DskDrop &drop) {
        if (self)
            self->report(drop);
    });
}

void DskPluginDropService::report(const DskDrop &drop)
{
    if (drop.paths.isEmpty() || disposed_)
        return;
    Q_EMIT dropped(drop);
}

} // namespace orvane
