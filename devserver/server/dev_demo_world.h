#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace orvane {

struct DevContext;
class DevRouter;

// The world a first start offers: demo1, demo2 and demo3 (@orvane.example), friends of each
// other, a conversation of demo1 and demo2 with a few messages, and a team (demo1 owner,
// demo2 manager, demo3 member) with an announcement. Made through the product API's own
// routes, so it is stored exactly as users would have made it.
class DevDemoWorld
{
public:
    DevDemoWorld(DevContext &context, const DevRouter &router);

    // Seeds the world when the state holds no account yet; answers the e-mail addresses and
    // their fresh random passwords (empty when nothing was seeded).
    QList<std::pair<QString, QString>> seed();

    static constexpr const char *kTeamName = "演示群";

private:
    DevContext &context_;
    const DevRouter &router_;
};

} // namespace orvane
