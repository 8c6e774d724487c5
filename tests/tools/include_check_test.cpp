/*
 * Plants small source trees in a temporary folder and checks which include cycles between
 * top-level folders are reported. A test writes files with plant, then check parses the allowed
 * pairs, scans the tree and returns the failures, where an empty list is a pass. Two tests go
 * below that path and look at the scanner's raw result and at the parser of allowed pairs on their
 * own.
 */
#include "include_check/allowed_cycles.h"
#include "include_check/cycle_check.h"
#include "include_check/include_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A source tree planted file by file in a temporary folder.
class IncludeCheck : public ::testing::Test
{
protected:
    // Planting a path again replaces the file's text, which lets a test change a tree between two
    // checks. A failed assertion here leaves this helper but not the test that called it.
    void plant(const QString &path, const QString &text)
    {
        const QString full = root_.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // A bad line in the allowed text is reported with EXPECT because ASSERT needs a function that
    // returns void.
    QStringList check(const QString &allowedText = {})
    {
        const AllowedCycles allowed = parseAllowedCycles(allowedText);
        EXPECT_TRUE(allowed.errors.isEmpty()) << allowed.errors.join(u'\n').toStdString();
        return checkIncludeCycles(scanFolderIncludes(root_.path()), allowed.pairs);
    }

    QTemporaryDir root_;
};

TEST_F(IncludeCheck, TwoFoldersThatIncludeEachOtherFailNamingBothIncludes)
{
    plant("a/x.h", "#pragma once\n\n#include \"b/y.h\"\n");
    plant("b/y.cpp", "#include \"a/x.h\"\n");
    const QStringList failures = check();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("a/x.h:3: #include \"b/y.h\"")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("b/y.cpp:1: #include \"a/x.h\"")) << failures[0].toStdString();
}

TEST_F(IncludeCheck, ALongerCycleFailsWithEveryStep)
{
    plant("a/x.h", "#include \"b/y.h\"\n");
    plant("b/y.h", "#include \"c/z.h\"\n");
    plant("c/z.h", "#include <vector>\n#include \"a/x.h\"\n");
    plant("d/w.h", "#include \"a/x.h\"\n"); // reaches the cycle but is not in it
    const QStringList failures = check();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("a -> b -> c -> a")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("c/z.h:2: #include \"a/x.h\"")) << failures[0].toStdString();
    EXPECT_FALSE(failures[0].contains("d/w.h")) << failures[0].toStdString();
}

TEST_F(IncludeCheck, AOneWayTreePasses)
{
    plant("a/x.h", "#include \"b/y.h\"\n#include \"c/z.h\"\n");
    plant("b/y.h", "#include \"c/z.h\"\n");
    // Were this counted, a -> c -> a would be a cycle and the test would fail.
    plant("c/z.h", "#include <a/x.h>\n"); // a system include, whatever its path
    EXPECT_EQ(check(), QStringList());
}

TEST_F(IncludeCheck, AnAllowedPairPassesOnlyWhileItStillCycles)
{
    plant("a/x.h", "#include \"b/y.h\"\n");
    plant("b/y.h", "#include \"a/x.h\"\n");
    EXPECT_EQ(check("# shrinking\na <-> b\n"), QStringList());

    // With b's include gone the pair no longer cycles, so its entry in the allowed list becomes
    // the failure. The message puts the folders in order, a before b, although the entry says b
    // <-> a.
    plant("b/y.h", "#pragma once\n");
    const QStringList failures = check("b <-> a # the pair is written either way round\n");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("a <-> b ")) << failures[0].toStdString();
}

TEST_F(IncludeCheck, ANewCycleThroughAnAllowedPairFails)
{
    plant("a/x.h", "#include \"b/y.h\"\n");
    plant("b/y.h", "#include \"a/x.h\"\n#include \"c/z.h\"\n");
    plant("c/z.h", "#include \"a/x.h\"\n");
    // Allowing a <-> b excuses the short cycle but not a -> b -> c -> a, which runs through the
    // same pair. The failure must show the two includes by way of c.
    const QStringList failures = check("a <-> b\n");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("b/y.h:2: #include \"c/z.h\"")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("c/z.h:1: #include \"a/x.h\"")) << failures[0].toStdString();
}

TEST_F(IncludeCheck, ACycleAmongAllowedFoldersWithoutAnAllowedIncludeFails)
{
    plant("a/x.h", "#include \"b/y.h\"\n#include \"c/z.h\"\n");
    plant("b/y.h", "#include \"a/x.h\"\n#include \"c/z.h\"\n");
    plant("c/z.h", "#include \"a/x.h\"\n#include \"b/y.h\"\n");
    // With both allowed pairs set aside, b -> c and c -> b remain and still form a cycle. The
    // failure must name that one, not a longer path through a, whose includes are allowed.
    const QStringList failures = check("a <-> b\na <-> c\n");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("b -> c -> b")) << failures[0].toStdString();
}

// Counted includes keep their line number and their text without the leading spaces, while the
// spacing after the # stays. The path ../../b/v.h is resolved from a/sub and counts for folder b,
// although no such file is planted.
TEST_F(IncludeCheck, OnlyQuotedIncludesIntoAnotherTopLevelFolderCount)
{
    plant("a/sub/x.h", "#include \"a/y.h\"\n"    // the same folder
                       "#include \"y.h\"\n"      // beside the file
                       "#include \"../y.h\"\n"   // up, still inside
                       "#include <b/w.h>\n"      // system include
                       "#include \"brand.h\"\n"  // a generated header of the build
                       "#include \"gen/b.h\"\n"  // no such top-level folder
                       "  #  include \"b/w.h\"\n"
                       "#include \"../../b/v.h\"\n");
    plant("a/notes.txt", "#include \"b/w.h\"\n");
    plant("b/w.h", "#pragma once\n");
    plant("top.h", "#include \"b/w.h\"\n"); // no folder of its own
    const std::vector<FolderInclude> expected{
        {"a", "b", "a/sub/x.h", 7, "#  include \"b/w.h\""},
        {"a", "b", "a/sub/x.h", 8, "#include \"../../b/v.h\""},
    };
    EXPECT_EQ(scanFolderIncludes(root_.path()), expected);
}

TEST_F(IncludeCheck, AGeneratedSourceTemplateCountsLikeASource)
{
    // The .cpp.in file holds one half of the cycle, so skipping that ending would leave nothing to
    // report.
    plant("a/brand_text.cpp.in", "// @BRAND@\n#include \"b/y.h\"\n");
    plant("b/y.h", "#include \"a/x.h\"\n");
    const QStringList failures = check();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("a/brand_text.cpp.in:2: #include \"b/y.h\"")) << failures[0].toStdString();
}

TEST(AllowedCycles, ReadsPairsAndRefusesOtherLines)
{
    // Pairs come out ordered and without repeats: b <-> a and a <-> b give one entry, and c <-> a
    // is stored as a, c. The line without an arrow and the folder paired with itself yield no
    // pair.
    const AllowedCycles allowed =
        parseAllowedCycles("# comment\n\n  b <-> a  \nc <-> a # why\na <-> b\na b\nc <-> c\n");
    EXPECT_EQ(allowed.pairs, (std::vector<FolderPair>{{"a", "b"}, {"a", "c"}}));
    EXPECT_EQ(allowed.errors.size(), 2);
}

} // namespace
} // namespace orvane
