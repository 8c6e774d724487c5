/*
 * Checks that a file message which comes back from a reload with its name, size or link missing
 * can be completed from what was noted earlier. A message is noted first and later found again by
 * its client id or its server id, and a revision number tells whether the memory has learned
 * anything since. Two free functions are covered as well: one rebuilds a single bubble from given
 * values, the other picks the title to show.
 */
#include "media/files/file_bubble_memory.h"

#include <gtest/gtest.h>

namespace orvane::media {
namespace {

// Extension, digest, local path and server id stay at their defaults, so a test that needs one
// sets it afterwards.
ChatMessage fileMessage(const QString &clientId, const QString &body, const QString &name, qint64 size,
                        const QString &url = {})
{
    ChatMessage m;
    m.kind = "file";
    m.clientMsgId = clientId;
    m.body = body;
    ChatMedia media;
    media.name = name;
    media.size = size;
    media.url = url;
    m.media = media;
    return m;
}

TEST(FileBubbleMemory, RefillsReloadedCopies)
{
    FileBubbleMemory memory;
    ChatMessage sent = fileMessage("c1", QStringLiteral("[文件] a.pdf"), "a.pdf", 1234, "https://f/a.pdf");
    sent.media->localPath = "/home/me/a.pdf";
    memory.note(sent);
    // The reloaded copy shares only the client id: its body is the bare label, its name is empty
    // and its size 0. The extension expected below was set in neither message, so the memory has
    // to work it out.
    const ChatMessage reloaded = fileMessage("c1", QStringLiteral("[文件]"), "", 0);
    const ChatMessage filled = memory.fill(reloaded);
    EXPECT_EQ(filled.media->name, "a.pdf");
    EXPECT_EQ(filled.media->size, 1234);
    EXPECT_EQ(filled.media->url, "https://f/a.pdf");
    EXPECT_EQ(filled.media->ext, "pdf");
    EXPECT_EQ(filled.body, QStringLiteral("[文件] a.pdf"));

    // Found only by the server message id noted after the send.
    ChatMessage afterSend = fileMessage("c2", QStringLiteral("[文件] b.zip"), "", 0, "https://f/b.zip");
    // The media name was left empty here, so the "b.zip" expected below can come only from the
    // body text after the label.
    afterSend.serverMsgId = "s2";
    memory.note(afterSend);
    ChatMessage fromServer = fileMessage("other", QStringLiteral("[文件]"), "", 0);
    // The client id differs on purpose, and the spaces around the server id must not prevent the
    // match.
    fromServer.serverMsgId = " s2 ";
    const ChatMessage refilled = memory.fillAll({fromServer}).first();
    EXPECT_EQ(refilled.media->name, "b.zip");
    EXPECT_EQ(refilled.media->url, "https://f/b.zip");

    // Nothing usable: not noted, so nothing to refill with.
    FileBubbleMemory empty;
    empty.note(fileMessage("c3", QStringLiteral("[文件]"), "", 0));
    EXPECT_EQ(empty.fill(fileMessage("c3", "", "", 0)).media->name, "");
}

// Its revision moves only when a note teaches it something, so a page refills an unchanged
// history only after the memory learned more.
TEST(FileBubbleMemory, TheRevisionMovesOnlyWithWhatIsLearned)
{
    FileBubbleMemory memory;
    ChatMessage sent = fileMessage("c1", QStringLiteral("[文件] a.pdf"), "a.pdf", 1234, "https://f/a.pdf");
    memory.note(sent);
    const quint64 first = memory.revision();
    EXPECT_GT(first, 0u);
    memory.note(sent);
    memory.note(fileMessage("c2", QStringLiteral("[文件]"), "", 0)); // nothing usable
    // Same ids and media as the noted file, but another kind, so it must teach the memory nothing.
    ChatMessage text = sent;
    text.kind = QStringLiteral("text");
    memory.note(text);
    EXPECT_EQ(memory.revision(), first);

    sent.serverMsgId = QStringLiteral("s1"); // known now under its server id as well
    memory.note(sent);
    EXPECT_GT(memory.revision(), first);
    const quint64 second = memory.revision();
    // Only the digest is new here, and a single added field is enough to move the revision.
    ChatMessage digest = sent;
    digest.media->md5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    memory.note(digest);
    EXPECT_GT(memory.revision(), second);
}

TEST(FileBubbleMemory, RestoreAndTitle)
{
    ChatMessage complete = fileMessage("c1", QStringLiteral("[文件] a.pdf"), "a.pdf", 10, "https://f/a");
    complete.media->ext = "pdf";
    complete.media->md5 = "d41d8cd98f00b204e9800998ecf8427e";
    complete.media->width = 5; // kept only when the message comes back unchanged
    // Every value passed differs from the message or is empty, yet the message wins: the values
    // only fill gaps, and here there are none.
    const ChatMessage same = restoreFileBubble(complete, "x.doc", 99, "https://g", "doc", "");
    EXPECT_EQ(same, complete);

    // With nothing in the message or in the arguments, the name falls back to "file", and the body
    // is rebuilt as label plus name.
    ChatMessage bare = fileMessage("c2", "", "", 0);
    const ChatMessage restored = restoreFileBubble(bare, "", 0, "", "", "");
    EXPECT_EQ(restored.media->name, "file");
    EXPECT_EQ(restored.body, QStringLiteral("[文件] file"));

    // The label is removed from the front of a name, with or without a space after it, but a name
    // that is only the label stays. Without media the body supplies the title, and without either
    // the label itself does.
    EXPECT_EQ(chatFileTitle("", ChatMedia{.name = QStringLiteral("[文件]")}), QStringLiteral("[文件]"));
    EXPECT_EQ(chatFileTitle("", ChatMedia{.name = QStringLiteral("[文件]report.pdf")}), "report.pdf");
    EXPECT_EQ(chatFileTitle(QStringLiteral("[文件] c.txt"), std::nullopt), "c.txt");
    EXPECT_EQ(chatFileTitle("", std::nullopt), QStringLiteral("[文件]"));
}

} // namespace
} // namespace orvane::media
