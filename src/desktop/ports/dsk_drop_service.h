#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QString>
#include <QWidget>

namespace orvane {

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
