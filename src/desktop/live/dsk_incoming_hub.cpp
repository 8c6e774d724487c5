#include "desktop/live/dsk_incoming_hub.h"

namespace orvane {

void DskIncomingHub::attach(QObject *page, Acceptor acceptor)
{
    page_ = page;
    acceptor_ = std::move(acceptor);
}

void DskIncomingHub::detach(QObject *page)
{
    if (!page_ || page_ != page)
        return;
    page_.clear();
    acceptor_ = nullptr;
}

QCoro::Task<void> DskIncomingHub::accept(DskDrop drop)
{
    // A page destroyed without detaching takes its acceptor out of service with it.
    if (!page_ || !acceptor_)
        co_return;
    Acceptor acceptor = acceptor_;
    auto accepted = acceptor(std::move(drop));
    co_await accepted;
}

} // namespace orvane
