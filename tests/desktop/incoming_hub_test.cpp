/*
 * Checks that a hub passes dropped files to the acceptor of the page attached last, and ignores
 * them when no page is attached. Pages are plain QObjects here, used just as identities for attach
 * and detach.
 */
#include "desktop/live/dsk_incoming_hub.h"
#include "run_task.h"

#include <QObject>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskIncomingHub, DropsReachTheNewestPageEvenWhenTheOldOneEndsLate)
{
    DskIncomingHub hub;
    QStringList received;
    auto acceptorOf = [&received](const QString &name) {
        return [&received, name](DskDrop drop) -> QCoro::Task<void> {
            received.append(name + QLatin1Char(':') + drop.paths.join(QLatin1Char(',')));
            co_return;
        };
    };
    test::runTask(hub.accept({{QStringLiteral("/tmp/none")}})); // no page: ignored

    QObject pageA;
    QObject pageB;
    hub.attach(&pageA, acceptorOf(QStringLiteral("A")));
    test::runTask(hub.accept({{QStringLiteral("/tmp/1")}}));
    hub.attach(&pageB, acceptorOf(QStringLiteral("B")));
    // Detaching a page that is no longer the current one must leave B in place; clearing blindly
    // would lose "/tmp/2".
    hub.detach(&pageA); // A ends after B started
    test::runTask(hub.accept({{QStringLiteral("/tmp/2")}}));
    hub.detach(&pageB);
    test::runTask(hub.accept({{QStringLiteral("/tmp/3")}}));
    EXPECT_EQ(received, (QStringList{QStringLiteral("A:/tmp/1"), QStringLiteral("B:/tmp/2")}));

    {
        // Destroyed at the end of this block, so the hub has to notice the object's end by itself.
        QObject pageC;
        hub.attach(&pageC, acceptorOf(QStringLiteral("C")));
    }
    test::runTask(hub.accept({{QStringLiteral("/tmp/4")}})); // C is gone without detaching
    EXPECT_EQ(received.size(), 2);
}

} // namespace
} // namespace orvane
