/*
 * Checks the rules behind the message operations as plain functions on hand-built ChatMessage
 * values, with no SDK or service involved. The tests start from one text message from ov2 to ov1
 * and change a few fields per case, so a failing case points to what decided it. Times are passed
 * in as arguments, which lets the exact limits be tried. The edit gap rule remembers earlier
 * submits, so the order of the steps matters there.
 */
#include "core/records/chat_message.h"
#include "im/send/message_ops_local_recall.h"
#include "im/send/message_ops_rules.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr Instant kOpsRulesNow = 1'700'000'000'000'000;

ChatMessage opsRulesText(const QString &body = QStringLiteral("hello"))
{
    ChatMessage message;
    message.id = 7;
    message.senderAccid = QStringLiteral("ov2");
    message.receiverAccid = QStringLiteral("ov1");
    message.clientMsgId = QStringLiteral("c-7");
    message.serverMsgId = QStringLiteral("10000000007");
    message.body = body;
    message.sentAt = kOpsRulesNow;
    return message;
}

ChatMedia opsRulesMedia(const QString &url)
{
    ChatMedia media;
    media.url = url;
    // dur counts seconds: voiceToTextParams turns this 3 into 3000.
    media.dur = 3;
    return media;
}

TEST(MessageOpsRules, PlaceholdersAreBracketedSummariesWithoutContent)
{
    // The blanks around the brackets are part of the case: the body must still count as a summary.
    ChatMessage image = opsRulesText(QStringLiteral(" [图片] "));
    image.kind = QStringLiteral("image");
    ChatMessage withMedia = image;
    withMedia.media = opsRulesMedia(QStringLiteral("https://files.example/a.png"));
    ChatMessage recalled = image;
    recalled.recalled = true;
    ChatMessage recalledStatus = image;
    recalledStatus.status = QStringLiteral("recalled");
    ChatMessage location = image;
    location.kind = QStringLiteral("location");
    // An engaged but empty ChatLocation is enough to count as content; resetting it below turns
    // the same message back into a placeholder.
    location.location = ChatLocation{};
    ChatMessage locationWithout = location;
    locationWithout.location.reset();
    ChatMessage plain = image;
    plain.body = QStringLiteral("图片");
    // A user may type brackets in a text, so [ok] is no placeholder although it has the same
    // shape. A recalled message is none either, whether the flag or the status says so.
    const struct
    {
        const char *name;
        ChatMessage message;
        bool placeholder;
    } cases[] = {
        {"image summary", image, true},
        {"with media", withMedia, false},
        {"text in brackets", opsRulesText(QStringLiteral("[ok]")), false},
        {"recalled", recalled, false},
        {"recalled status", recalledStatus, false},
        {"located location", location, false},
        {"location without place", locationWithout, true},
        {"no brackets", plain, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageIsPlaceholder(c.message), c.placeholder) << c.name;
}

TEST(MessageOpsRules, OwnersMayEditSentTextsForSevenDays)
{
    ChatMessage image = opsRulesText();
    image.kind = QStringLiteral("image");
    ChatMessage pending = opsRulesText();
    pending.status = QStringLiteral("pending");
    ChatMessage recalled = opsRulesText();
    recalled.recalled = true;
    const struct
    {
        const char *name;
        ChatMessage message;
        // Microseconds from sentAt to the check; -5'000'000 puts the check five seconds before the
        // message was sent, and the edit is still allowed.
        Instant age;
        QString role;
        bool allowed;
    } cases[] = {
        {"exactly 7 days", opsRulesText(), kMessageEditWindowMicros, "owner", true},
        {"7 days and 1 us", opsRulesText(), kMessageEditWindowMicros + 1, "owner", false},
        {"from the future", opsRulesText(), -5'000'000, "owner", true},
        {"manager", opsRulesText(), 0, "manager", false},
        {"image", image, 0, "owner", false},
        {"pending", pending, 0, "owner", false},
        {"recalled", recalled, 0, "owner", false},
    };
    // The check time is built from each message's own sentAt, so an age equal to the window falls
    // on the last allowed moment and one microsecond more falls outside.
    for (const auto &c : cases)
        EXPECT_EQ(canModifyMessage(c.message, c.message.sentAt + c.age, c.role), c.allowed) << c.name;
}

TEST(MessageOpsRules, EditSubmitsNeedASecondBetweenThem)
{
    // The table lives for the process: every run of this test uses keys of its own.
    static int runs = 0;
    const QString run = QString::number(runs++);
    ChatMessage message = opsRulesText();
    message.serverMsgId = QStringLiteral("edit-gap-rule-") + run;
    const Instant t0 = kOpsRulesNow + 123'000;
    // The gap is counted from the last accepted submit: after t0 the next is t0 + 1'000'000, so t0
    // + 1'999'000 is only 999 ms later and refused, while t0 + 2'000'000 is a full second later.
    // The rows build on each other and must stay in order.
    const struct
    {
        Instant at;
        bool allowed;
    } steps[] = {
        {t0, true},
        {t0 + 999'999, false}, // 999 ms after: refused
        {t0 + 999'999, false}, // a refused submit does not move the window
        {t0 + 1'000'000, true},
        {t0 + 1'999'000, false},
        {t0 + 2'000'000, true},
    };
    for (const auto &s : steps)
        EXPECT_EQ(modifyMessageSubmitAllowed(message, s.at), s.allowed) << (s.at - t0);
    // Only the server id differs, and the time is the one just accepted for the first message, so
    // a window shared between them would refuse this.
    ChatMessage other = message;
    other.serverMsgId = QStringLiteral("edit-gap-other-") + run;
    EXPECT_TRUE(modifyMessageSubmitAllowed(other, t0 + 2'000'000)); // one window per message
}

TEST(MessageOpsRules, VoiceKeysAndFormats)
{
    // Ids are tried in turn: server id, client id, then id: with the record number. A blank one
    // counts as absent, so two spaces lead on to c-7.
    ChatMessage blankServer = opsRulesText();
    blankServer.serverMsgId = QStringLiteral("  ");
    ChatMessage bare = blankServer;
    bare.clientMsgId.clear();
    bare.id = 42;
    EXPECT_EQ(voiceToTextKey(opsRulesText()), QStringLiteral("10000000007"));
    EXPECT_EQ(voiceToTextKey(blankServer), QStringLiteral("c-7"));
    EXPECT_EQ(voiceToTextKey(bare), QStringLiteral("id:42"));

    // The extension is read from the path alone and in lower case, so A.MP3?sig=1 gives mp3. m4a,
    // a missing extension and an address that does not parse all end as aac.
    const struct
    {
        QString url;
        QString mime;
    } mimes[] = {
        {"https://files.example/v/A.MP3?sig=1", "mp3"}, {"https://files.example/v/a.m4a", "aac"},
        {"https://files.example/v/a.wav", "wav"},       {"https://files.example/v/a.amr#x", "amr"},
        {"https://files.example/v/voice", "aac"},       {"", "aac"},
        {"http://[bad", "aac"},
    };
    for (const auto &m : mimes)
        EXPECT_EQ(voiceToTextMime(m.url), m.mime) << m.url.toStdString();
}

TEST(MessageOpsRules, VoiceRequestsAndWhoMayAskForThem)
{
    ChatMessage audio = opsRulesText(QStringLiteral("[语音]"));
    audio.kind = QStringLiteral("audio");
    audio.media = opsRulesMedia(QStringLiteral(" https://files.example/v/a.amr "));
    const NimVoiceToTextParams params = voiceToTextParams(audio);
    EXPECT_EQ(params.voiceUrl, QStringLiteral("https://files.example/v/a.amr"));
    EXPECT_EQ(params.voicePath, std::nullopt);
    EXPECT_EQ(params.mimeType, QStringLiteral("amr"));
    EXPECT_EQ(params.sampleRate, QStringLiteral("16000"));
    EXPECT_EQ(params.duration, 3000);
    EXPECT_EQ(params.sceneName, std::nullopt);

    // Here the length is already in milliseconds and passes through as 2500, unlike the seconds of
    // ChatMedia.
    const NimVoiceToTextParams local = voiceToTextParamsFromPath(2500, QStringLiteral(" /tmp/clip.aac "));
    EXPECT_EQ(local.voicePath, QStringLiteral("/tmp/clip.aac"));
    EXPECT_EQ(local.mimeType, QStringLiteral("aac"));
    EXPECT_EQ(local.duration, 2500);

    // Each variant spoils one condition of a message that passes, so each condition is seen to
    // refuse by itself.
    ChatMessage pending = audio;
    pending.status = QStringLiteral("pending");
    ChatMessage failed = audio;
    failed.status = QStringLiteral("failed");
    ChatMessage recalled = audio;
    recalled.recalled = true;
    ChatMessage noUrl = audio;
    noUrl.media = opsRulesMedia(QStringLiteral("  "));
    ChatMessage text = audio;
    text.kind = QStringLiteral("text");
    EXPECT_TRUE(chatMayVoiceToText(audio));
    for (const ChatMessage &m : {pending, failed, recalled, noUrl, text})
        EXPECT_FALSE(chatMayVoiceToText(m)) << m.status.toStdString() << " " << m.kind.toStdString();
}

TEST(MessageOpsRules, ReferenceCarriesIdsTypeAndWholeMilliseconds)
{
    ChatMessage message = opsRulesText();
    message.clientMsgId = QStringLiteral("  ");
    // The 999 microseconds past the millisecond are cut off, not rounded up: createTime ends in
    // 123.
    message.sentAt = 1'700'000'000'123'999;
    const NimMessageRefer refer = nimMessageReferOf(QStringLiteral("ov1|2|t1"), message, 2);
    EXPECT_EQ(refer.senderId, QStringLiteral("ov2"));
    EXPECT_EQ(refer.receiverId, QStringLiteral("ov1"));
    EXPECT_EQ(refer.messageClientId, std::nullopt);
    EXPECT_EQ(refer.messageServerId, QStringLiteral("10000000007"));
    EXPECT_EQ(refer.conversationType, NimConversationType::Team);
    EXPECT_EQ(refer.conversationId, QStringLiteral("ov1|2|t1"));
    EXPECT_EQ(refer.createTime, 1'700'000'000'123);
    // Rounding goes down also below zero: -1 microsecond gives -1 millisecond, where plain integer
    // division would give 0.
    message.sentAt = -1;
    EXPECT_EQ(nimMessageReferOf(QString(), message, 1).createTime, -1);
    for (const auto &[code, type] : {std::pair{3, NimConversationType::SuperTeam}, std::pair{2, NimConversationType::Team},
                                     std::pair{1, NimConversationType::P2p}, std::pair{0, NimConversationType::P2p}})
        EXPECT_EQ(nimConversationTypeOfCode(code), type) << code;
}

TEST(MessageOpsRules, LocalRecallKeepsIdsAndDropsContent)
{
    ChatMessage message = opsRulesText();
    // Sets what a recall has to clear next to what it has to keep, so both losing too much and
    // keeping too much show up. The body stays in the record, while kind goes back to text.
    message.kind = QStringLiteral("image");
    message.media = opsRulesMedia(QStringLiteral("https://files.example/a.png"));
    message.uploadProgress = 0.5;
    message.videoProcessing = true;
    message.mentions = {ChatMention{QStringLiteral("ov3"), QStringLiteral("team"), std::nullopt}};
    message.readCount = 2;
    message.coreBacked = true;
    const ChatMessage recalled = applyLocalRecall(message, QStringLiteral("ov1"));
    EXPECT_EQ(recalled.id, 7);
    EXPECT_EQ(recalled.clientMsgId, message.clientMsgId);
    EXPECT_EQ(recalled.serverMsgId, message.serverMsgId);
    EXPECT_EQ(recalled.body, message.body);
    EXPECT_EQ(recalled.sentAt, message.sentAt);
    EXPECT_EQ(recalled.status, QStringLiteral("recalled"));
    EXPECT_EQ(recalled.kind, QStringLiteral("text"));
    EXPECT_TRUE(recalled.recalled);
    EXPECT_EQ(recalled.recalledBy, QStringLiteral("ov1"));
    EXPECT_FALSE(recalled.media || recalled.uploadProgress || recalled.videoProcessing);
    EXPECT_TRUE(recalled.mentions.isEmpty());
    EXPECT_EQ(recalled.readCount, 2);
    EXPECT_TRUE(recalled.coreBacked);
    EXPECT_EQ(applyLocalRecall(message).recalledBy, QStringLiteral("ov2")); // the sender by default
}

} // namespace
} // namespace orvane
