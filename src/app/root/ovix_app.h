#pragma once

#include "app/entry/app_services.h"

#include <QWidget>

namespace orvane {

class BootTraceRing;

// The root of the main window: it owns the process-wide objects the entry point made and
// shows the home page, which is the boot page while the client starts.
class OvixApp : public QWidget
{
public:
    OvixApp(AppServices services, BootTraceRing &ring, QWidget *parent = nullptr);
    ~OvixApp() override;

    AppServices &services() { return services_; }

    static constexpr QSize kInitialSize{1024, 620};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppServices services_;
    BootTraceRing &ring_;
    QWidget *page_ = nullptr;
    bool framed_ = false;
};

} // namespace orvane
