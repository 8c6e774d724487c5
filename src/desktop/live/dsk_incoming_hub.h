#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace orvane {

// Where files dropped on the main window go: the chat page that attached itself last. A page
// that ends detaches, which only clears the hub while that page is still the attached one,
// so an old page ending late never cuts off its successor.
class DskIncomingHub final
{
public:
    using Acceptor = std::function<QCoro::Task<void>(DskDrop drop)>;

    void attach(QObject *page, Acceptor acceptor);
    void detach(QObject *page);
    // Hands the drop to the attached page; ignored without one.
    QCoro::Task<void> accept(DskDrop drop);

    QObject *attachedPage() const { return page_; }

private:
    QPointer<QObject> page_;
    Acceptor acceptor_;
};

} // namespace orvane
