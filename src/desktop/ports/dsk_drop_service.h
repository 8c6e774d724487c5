#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace orvane {

// The region that wraps the shell's stage: takes files dropped on it, shows the drop target's
// label while files are held over it, and reports the full paths of the local files dropped.
class DskDropHost final : public QWidget
{
    Q_OBJECT
public:
    DskDropHost(QWidget *content, const QString &label, std::function<void(const DskDrop &)> onDrop,
                QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void(const DskDrop &)> onDrop_;
    QLabel *overlay_;
};

// The live drop port: drops with at least one path, until dispose().
class DskPluginDropService final : public IDropService
{
    Q_OBJECT
public:
    QWidget *host(QWidget *content, const QString &label) override;
    void dispose() override { disposed_ = true; }
    // What a hosted region calls: reported unless it carries no path or the port is disposed.
    void report(const DskDrop &drop);

private:
    bool disposed_ = false;
};

} // namespace orvane
