#pragma once

#include <QObject>
#include <memory>

namespace orvane {

class CoreClient;

// What a signed-in page follows of the home that built it: the product-server client, which a
// session refresh replaces, and whether the run is offline. The home is the only one that
// announces changes; pages only read and listen.
class HomeLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HomeLink() override;

    virtual const std::shared_ptr<CoreClient> &coreClient() const = 0;
    virtual bool offline() const = 0;

Q_SIGNALS:
    void offlineChanged(bool offline);
    void coreClientChanged();
};

} // namespace orvane
