/*
 * Tests the launch data passed to a child process on its command line: encode() writes it as JSON,
 * parse() reads it back, and fromArgs() picks it out of the argument list. Unusable JSON falls
 * back to the host's window number with an empty title.
 */
#include "desktop/child/dsk_child_launch.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskChildLaunch, EncodesCompactlySoTheMainSideCanFindTheWindow)
{
    const DskChildLaunch launch{QStringLiteral("chat"), QStringLiteral("chat:t:42"), QStringLiteral("周末\"群\"")};
    EXPECT_EQ(launch.encode(), QStringLiteral(R"({"kind":"chat","windowId":"chat:t:42","title":"周末\"群\""})"));
    // The id is searched for as plain text, so a space after the colon would break the match.
    EXPECT_TRUE(launch.encode().contains(QStringLiteral(R"("windowId":"chat:t:42")")));
    EXPECT_EQ(DskChildLaunch::parse(launch.encode()), launch);
}

TEST(DskChildLaunch, ReadsTheCommandLineOrFallsBackToTheWindowId)
{
    struct Case
    {
        QStringList arguments;
        bool child;
        QString windowId;
        QString title;
    };
    // The fallback depends on the kind. A "call" launch is dropped as a whole and gives "5", while
    // a "chat" launch with the number 7 as its id is accepted and gives an empty id, not "5".
    const QList<Case> cases = {
        {{}, false, {}, {}},
        {{"main"}, false, {}, {}},
        {{"multi_window"}, true, {}, {}},
        {{"multi_window", "5"}, true, "5", {}},
        {{"multi_window", "5", R"( {"kind":"chat","windowId":"chat:p:a","title":"A"} )"}, true, "chat:p:a", "A"},
        {{"multi_window", "5", R"({"kind":"call","windowId":"chat:p:a"})"}, true, "5", {}},  // not a chat
        {{"multi_window", "5", R"({"kind":"chat","windowId":7,"title":null})"}, true, {}, {}}, // wrong types: empty
        {{"multi_window", "5", "not json"}, true, "5", {}},
        {{"multi_window", "5", "[]"}, true, "5", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DskChildLaunch::isChildArgs(c.arguments), c.child) << c.arguments.join(' ').toStdString();
        if (!c.child)
            continue;
        const DskChildLaunch launch = DskChildLaunch::fromArgs(c.arguments);
        EXPECT_EQ(launch.kind, QStringLiteral("chat"));
        EXPECT_EQ(launch.windowId, c.windowId) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(launch.title, c.title) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
} // namespace orvane
