/*
 * Tests how a NIM message becomes a chat message: its id, kind, body, media, location, notices,
 * card and time. Most tests fill a `NimMessageFields` through the builders, pass it to
 * `messageFromNim` and compare parts of the result; one starts from an SDK message and goes
 * through `nimMessageFields` first. Attachments bring both typed fields and raw JSON, and many
 * cases settle which of the two is used. Tables hold the variants, and a fixture with real
 * temporary folders covers the local paths.
 */
#include "core/base/debug_log.h"
#include "im/read/nim_message_mapping.h"
#include "im/read/nim_message_mapping_folders.h"
#include "imsdk/nim_message.h"
#include "manual_time.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

NimAttachment mapAttachment(NimAttachmentKind kind, const QString &raw = {})
{
    NimAttachment attachment;
    attachment.kind = kind;
    attachment.raw = raw;
    return attachment;
}

// Fills in a server id, a time and a sender so that a test names only what it is about. The text
// stays unset, so the body comes from the placeholder of the kind or from the attachment.
NimMessageFields mapFields(const QString &kind, std::optional<NimAttachment> attachment = std::nullopt)
{
    NimMessageFields fields;
    fields.kind = kind;
    fields.attachment = std::move(attachment);
    fields.serverMsgId = QStringLiteral("9001");
    fields.createTime = 1'700'000'000'000;
    fields.senderAccid = QStringLiteral("ov2");
    return fields;
}

// With no folders of the program known, this suits the tests that do not look at local paths.
const LocalMediaFolders kMapNoFolders;

TEST(NimMessageMapping, TheStableIdComesFromTheServerIdTheClientIdOrTheSenderAndTime)
{
    struct Case
    {
        std::optional<QString> serverId;
        std::optional<QString> clientId;
        std::optional<qint64> createTime;
        qint64 id;
    };
    // The server id comes first, then the client id, then sender and time. A positive number is
    // kept as it is, anything else is hashed from 17 with hash * 31 + code. For `-5` the codes are
    // 45 and 53: 17 * 31 + 45 = 572, and 572 * 31 + 53 = 17785. Longer text is kept below 2^31.
    const Case cases[] = {
        {QStringLiteral("1700000000123"), QStringLiteral("c-1"), 5, 1'700'000'000'123}, // numeric server id kept
        {QStringLiteral(" 0x1F "), std::nullopt, std::nullopt, 31},                    // hexadecimal, blanks around
        {QStringLiteral("0123"), std::nullopt, std::nullopt, 123},                     // decimal despite the zero
        {QStringLiteral("-5"), std::nullopt, std::nullopt, 17785},                     // not positive: hashed
        {QStringLiteral("abc"), QStringLiteral("c-1"), std::nullopt, 602801},          // server id wins, hashed
        {std::nullopt, QStringLiteral("c-1"), 5, 603030},                              // client id hashed
        {QString(), QString(), 1'700'000'000'000, 683799303},                          // "ov1|1700000000000"
        {std::nullopt, std::nullopt, std::nullopt, 535937578},                         // "ov1|null"
    };
    for (const Case &c : cases) {
        NimMessageFields fields;
        fields.serverMsgId = c.serverId;
        fields.clientMsgId = c.clientId;
        fields.createTime = c.createTime;
        fields.senderAccid = QStringLiteral("ov1");
        EXPECT_EQ(messageFromNim(fields, kMapNoFolders).id, c.id) << c.serverId.value_or("-").toStdString();
    }
    // No characters leave the starting value, the positive twin of the -17 that `stableNegativeId`
    // gives.
    EXPECT_EQ(stablePositiveId(QString()), 17);
}

// `kindName` is the kind that goes in and `kind` the one expected out; they differ where the
// attachment overrules the message. An empty `media` means that the message must carry none.
struct AttachmentCase
{
    const char *name;
    QString kindName;
    NimAttachment attachment;
    QString kind;
    QString body;
    std::optional<ChatMedia> media;
};

ChatMedia mapMedia(const QString &url, const QString &name, const QString &ext)
{
    ChatMedia media;
    media.url = url;
    media.name = name;
    media.ext = ext;
    return media;
}

std::vector<AttachmentCase> mapAttachmentCases()
{
    std::vector<AttachmentCase> cases;
    {
        // The width is text and the height a number, and both must be read. They stand only in the
        // raw JSON, while the address is set on the attachment itself.
        NimAttachment a = mapAttachment(NimAttachmentKind::Image,
                                       R"({"w":"640","h":480,"thumb_url":"https://cdn.example/t.jpg"})");
        a.url = QStringLiteral("https://cdn.example/p.jpg");
        ChatMedia m = mapMedia(*a.url, QStringLiteral("p.jpg"), QStringLiteral("jpg"));
        m.width = 640;
        m.height = 480;
        m.thumbUrl = QStringLiteral("https://cdn.example/t.jpg");
        cases.push_back({"raw text width", "image", a, "image", "[图片]", m});
    }
    // From 1000 on the duration is taken as milliseconds, so 2500 becomes 3 seconds. A smaller one
    // counts as seconds already, so 999 stays, and 0 means unknown.
    const std::pair<qint64, std::optional<int>> durations[] = {{2500, 3}, {999, 999}, {0, std::nullopt}};
    for (const auto &[duration, seconds] : durations) {
        NimAttachment a = mapAttachment(NimAttachmentKind::Audio);
        a.url = QStringLiteral("https://cdn.example/v.aac");
        a.duration = duration;
        ChatMedia m = mapMedia(*a.url, QStringLiteral("v.aac"), QStringLiteral("aac"));
        m.dur = seconds;
        cases.push_back({"audio duration", "audio", a, "audio", "[语音]", m});
    }
    {
        NimAttachment a = mapAttachment(NimAttachmentKind::File);
        a.url = QStringLiteral("https://cdn.example/f1");
        // Only the part after the last backslash is the name. The address has no extension here,
        // so it comes from the name, in lower case, while the name keeps its own spelling.
        a.name = QStringLiteral("C:\\docs\\报告.PDF");
        a.size = 2048;
        ChatMedia m = mapMedia(*a.url, QStringLiteral("报告.PDF"), QStringLiteral("pdf"));
        m.size = 2048;
        cases.push_back({"windows path", "file", a, "file", "[文件]", m});
    }
    {
        NimAttachment a = mapAttachment(NimAttachmentKind::File);
        // With no name given, the last part of the address serves: the query is dropped and `%20`
        // becomes a blank.
        a.url = QStringLiteral("https://cdn.example/dir/a%20b.txt?x=1");
        cases.push_back({"name from url", "file", a, "file", "[文件]",
                         mapMedia(*a.url, QStringLiteral("a b.txt"), QStringLiteral("txt"))});
    }
    {
        NimAttachment a = mapAttachment(NimAttachmentKind::File);
        a.url = QStringLiteral("https://cdn.example/r.zip");
        // A plain file attachment turns an image message into a file, so kind and placeholder both
        // change.
        cases.push_back({"plain file on an image kind", "image", a, "file", "[文件]",
                         mapMedia(*a.url, QStringLiteral("r.zip"), QStringLiteral("zip"))});
    }
    // Without an address there is nothing to open, so the media is absent, yet kind and
    // placeholder remain.
    cases.push_back({"empty file", "file", mapAttachment(NimAttachmentKind::File), "file", "[文件]", std::nullopt});
    {
        ChatMedia m = mapMedia(QStringLiteral("https://cdn.example/c.png"), QStringLiteral("c.png"), QStringLiteral("png"));
        // The JSON gives 20.7, and the fraction is cut off, not rounded.
        m.width = 20;
        cases.push_back({"custom attachment on an image kind", "image",
                         mapAttachment(NimAttachmentKind::Custom, R"({"url":"https://cdn.example/c.png","width":20.7})"),
                         "image", "[图片]", m});
    }
    return cases;
}

class AttachmentTable : public ::testing::TestWithParam<AttachmentCase>
{
};

TEST_P(AttachmentTable, GivesKindBodyAndMedia)
{
    const AttachmentCase &c = GetParam();
    // The kind is passed apart from the attachment, which lets a case set the two against each
    // other.
    const ChatMessage message = messageFromNim(mapFields(c.kindName, c.attachment), kMapNoFolders);
    EXPECT_EQ(message.kind, c.kind);
    EXPECT_EQ(message.body, c.body);
    EXPECT_EQ(message.media, c.media);
}

INSTANTIATE_TEST_SUITE_P(NimMessageMapping, AttachmentTable, ::testing::ValuesIn(mapAttachmentCases()),
                         [](const auto &info) {
                             // The index keeps the names unique, since three cases are called
                             // `audio duration`; they become `audio_duration1` to
                             // `audio_duration3`. GoogleTest accepts only letters, digits and
                             // underscores here, hence the replaced blanks.
                             QString name = QString::fromLatin1(info.param.name) + QString::number(info.index);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(NimMessageMapping, TheTextWinsOverThePlaceholder)
{
    NimMessageFields fields = mapFields("image", mapAttachment(NimAttachmentKind::Image, R"({"url":"https://x/y.png"})"));
    fields.text = QStringLiteral(" 看看 ");
    // The sender's own text, trimmed, replaces the `[图片]` that an image shows without one.
    EXPECT_EQ(messageFromNim(fields, kMapNoFolders).body, QStringLiteral("看看"));
}

TEST(NimMessageMapping, LocationsTakeTitleAndAddressInTheirOrder)
{
    NimAttachment place = mapAttachment(NimAttachmentKind::Location, R"({"lat":31.2})");
    place.latitude = 31.2;
    place.longitude = 121.5;
    place.address = QStringLiteral("外滩");
    ChatMessage message = messageFromNim(mapFields("location", place), kMapNoFolders);
    ASSERT_TRUE(message.location);
    EXPECT_EQ(message.kind, QStringLiteral("location"));
    EXPECT_EQ(message.location->title, QStringLiteral("外滩"));
    // With no title, the address moves up to be the title and the address is left empty, so the
    // same words do not appear twice.
    EXPECT_EQ(message.location->address, std::nullopt);

    // A title and an address in the raw JSON win over the `address` field, which still holds the
    // first place.
    place.raw = QStringLiteral(R"({"title":"公司","address":"南京路"})");
    message = messageFromNim(mapFields("location", place), kMapNoFolders);
    EXPECT_EQ(message.location->title, QStringLiteral("公司"));
    EXPECT_EQ(message.location->address, QStringLiteral("南京路"));

    // Here the coordinates come from the JSON of a custom attachment, under other key names and
    // with one given as text. The title and address come from `loc` in the server extension.
    NimMessageFields custom = mapFields("location", mapAttachment(NimAttachmentKind::Custom, R"({"latitude":"30.5","lng":120})"));
    custom.serverExtension = QStringLiteral(R"({"loc":{"title":" 家 ","address":"西湖"}})");
    message = messageFromNim(custom, kMapNoFolders);
    ASSERT_TRUE(message.location);
    EXPECT_DOUBLE_EQ(message.location->lat, 30.5);
    EXPECT_EQ(message.location->title, QStringLiteral("家"));
    EXPECT_EQ(message.location->address, QStringLiteral("西湖"));
}

TEST(NimMessageMapping, ALocationWithoutCoordinatesKeepsItsKindAndIsLogged)
{
    // The log drops a repeated line within a second: give it a clock that has moved on.
    static ManualTime logTime;
    // Two seconds are more than the one second in which the log drops a repeated line, so the line
    // is written even if an earlier run logged it.
    logTime.advance(std::chrono::seconds(2));
    DebugLog::instance().setClock(&logTime);
    QStringList lines;
    DebugLog::instance().setSink([&](const QString &line) { lines.append(line); });
    const ChatMessage message =
        messageFromNim(mapFields("location", mapAttachment(NimAttachmentKind::Custom, R"({"title":"x"})")), kMapNoFolders);
    // The sink refers to the local `lines`, so it must be taken out before the test returns, or a
    // later log line would write to a list that is gone. The clock goes with it, so that other
    // tests log by the normal time.
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);
    EXPECT_EQ(message.kind, QStringLiteral("location"));
    EXPECT_FALSE(message.location);
    EXPECT_EQ(message.body, QStringLiteral("[位置]"));
    const QString expected = QStringLiteral("[loc-map] unparsed kind=location class=CustomAttachment rawEmpty=false");
    // Only the start of the line is compared, so more details may follow it.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(expected); }))
        << lines.join('\n').toStdString();
}

TEST(NimMessageMapping, NotificationsBecomeNoticeLines)
{
    struct Case
    {
        NimAttachment attachment;
        QString kindName;
        QString kind;
        QString body;
    };
    NimAttachment dismissed = mapAttachment(NimAttachmentKind::Notification);
    dismissed.notificationType = NimNotificationType::TeamDismiss;
    // The code may be text or a number, and a fraction is cut off, so 402.9 acts as 402. A blank
    // team name drops the colon too. A null `ope` makes no notice, and the message stays an empty
    // text. An unreadable code, or raw text that is no JSON on a notice, gives the general line.
    const Case cases[] = {
        {dismissed, "notice", "notice", "群聊已解散"},
        {mapAttachment(NimAttachmentKind::Custom, R"({"ope":"3","tname":"周末"})"), "text", "notice", "群资料已更新：周末"},
        {mapAttachment(NimAttachmentKind::Custom, R"({"ope":"3","tname":"  "})"), "text", "notice", "群资料已更新"},
        {mapAttachment(NimAttachmentKind::Custom, R"({"ope":402.9,"accids":["ov3"]})"), "text", "notice", "有成员被移出群聊"},
        {mapAttachment(NimAttachmentKind::Custom, R"({"ope":null})"), "text", "text", ""},
        {mapAttachment(NimAttachmentKind::Custom, R"({"ope":"x","targetIds":["ov4"]})"), "text", "notice", "群通知"},
        {mapAttachment(NimAttachmentKind::Custom, "not json"), "notice", "notice", "群通知"},
    };
    for (const Case &c : cases) {
        const ChatMessage message = messageFromNim(mapFields(c.kindName, c.attachment), kMapNoFolders);
        EXPECT_EQ(message.kind, c.kind) << c.attachment.raw.toStdString();
        EXPECT_EQ(message.body, c.body) << c.attachment.raw.toStdString();
    }
}

TEST(NimMessageMapping, ExitEvidenceReadsTheCodeAndTheNamedAccounts)
{
    // Names the accounts in three places: the JSON lists `accids` and `targetIds`, and the typed
    // field below.
    NimAttachment kick = mapAttachment(NimAttachmentKind::Notification, R"({"accids":["ov9", null, " "],"targetIds":[7]})");
    kick.notificationType = NimNotificationType::SuperTeamKick;
    kick.targetIds = {QStringLiteral("ov1")};
    // The typed accounts come first, then those of `accids`, then those of the JSON `targetIds`.
    // Null and blank entries are skipped, and the number 7 becomes the text `7`.
    EXPECT_EQ(exitNoticeFromAttachment(kick), (NimExitNotice{402, {"ov1", "ov9", "7"}}));
    EXPECT_EQ(exitNoticeFromAttachment(mapAttachment(NimAttachmentKind::Custom, R"({"ope":" 2 "})")), (NimExitNotice{2, {}}));
    // No attachment gives the default notice, so callers need no check of their own before asking.
    EXPECT_EQ(exitNoticeFromAttachment(std::nullopt), NimExitNotice{});
}

TEST(NimMessageMapping, ACardOverridesTheKindAndSilencesQuoteAndMentions)
{
    NimMessageFields fields = mapFields("text");
    fields.text = QStringLiteral("hi");
    fields.serverExtension = QStringLiteral(
        R"({"card":{"type":"contact","accid":"ov9","name":"Ann"},"quote":{"serverId":"1","text":"q"},"mentions":["ov2"]})");
    const ChatMessage card = messageFromNim(fields, kMapNoFolders);
    EXPECT_EQ(card.kind, QStringLiteral("card"));
    // The card's own line replaces the text `hi`, although text otherwise wins over a placeholder.
    EXPECT_EQ(card.body, QStringLiteral("[联系人] Ann"));
    EXPECT_FALSE(card.quote);
    EXPECT_TRUE(card.mentions.isEmpty());

    // The same quote and mentions without the card must be read. This shows that the card
    // suppressed them above and that the JSON itself was fine.
    fields.serverExtension = QStringLiteral(R"({"quote":{"serverId":"1","text":"q"},"mentions":["ov2"]})");
    const ChatMessage text = messageFromNim(fields, kMapNoFolders);
    EXPECT_EQ(text.kind, QStringLiteral("text"));
    EXPECT_TRUE(text.quote);
    EXPECT_EQ(text.mentions.size(), 1);
}

class LocalPaths : public ::testing::Test
{
protected:
    // `folders` is built from `cache.path()`, so `cache` has to be declared before it: members are
    // set up in the order of their declaration.
    LocalPaths() : folders({cache.path()})
    {
        QFile file(cache.filePath("p.jpg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    std::optional<QString> localPathOf(const QString &path, bool fromSelf) const
    {
        NimAttachment image = mapAttachment(NimAttachmentKind::Image);
        image.url = QStringLiteral("https://cdn.example/p.jpg");
        image.path = path;
        NimMessageFields fields = mapFields("image", image);
        fields.fromSelf = fromSelf;
        const ChatMessage message = messageFromNim(fields, folders);
        // Gives nothing both when there is no media and when the media has no path. The attachment
        // has an address in every call, which gives the mapping media to hang the path on.
        return message.media ? message.media->localPath : std::nullopt;
    }

    QTemporaryDir cache;
    QTemporaryDir elsewhere;
    LocalMediaFolders folders;
};

TEST_F(LocalPaths, OnlyTheUsersOwnMessagesInsideTheProgramsFoldersKeepAPath)
{
    // The canonical form resolves links in the temporary folder's path, so the path passed in and
    // the one expected agree on systems where that folder is a link.
    const QString inside = QDir(cache.path()).canonicalPath() + QStringLiteral("/p.jpg");
    EXPECT_EQ(localPathOf(inside, true), inside);
    // A `file:` address is accepted too and comes back as a plain path.
    EXPECT_EQ(localPathOf(QUrl::fromLocalFile(inside).toString(), true), inside);
    EXPECT_EQ(localPathOf(inside, false), std::nullopt) << "a path written by someone else";
    // The user's own message is not enough: the path must also lie in one of the given folders.
    EXPECT_EQ(localPathOf(elsewhere.filePath("p.jpg"), true), std::nullopt);
    // This text begins with the cache folder but climbs out of it, so comparing the beginning
    // alone would wrongly accept it.
    EXPECT_EQ(localPathOf(cache.path() + QStringLiteral("/../../etc/passwd"), true), std::nullopt);
    EXPECT_EQ(localPathOf(QStringLiteral("p.jpg"), true), std::nullopt) << "relative";
    EXPECT_EQ(localPathOf(cache.path(), true), std::nullopt) << "the folder itself";
}

TEST(NimMessageMapping, SdkMessagesCarryTheirSenderSideAndAbsentTimes)
{
    NimMessage sdk;
    sdk.messageType = NimMessageType::Text;
    sdk.messageClientId = QStringLiteral("c-1");
    sdk.senderId = QStringLiteral("ov1");
    sdk.isSelf = true;
    sdk.text = QStringLiteral("hello");
    const NimMessageFields fields = nimMessageFields(sdk, QStringLiteral("text"));
    EXPECT_TRUE(fields.fromSelf);
    // The SDK message was given no time and no server id. Both have to arrive as absent, or the
    // mapping would take an empty value for a real one.
    EXPECT_FALSE(fields.createTime);
    EXPECT_FALSE(fields.serverMsgId);

    ManualTime time;
    const ChatMessage message = messageFromNim(fields, kMapNoFolders, time);
    // `ManualTime` moves only when told to, so the time taken in the mapping equals the one read
    // here.
    EXPECT_EQ(message.sentAt, time.nowMicros());
    EXPECT_EQ(message.serverMsgId, std::nullopt);
    EXPECT_EQ(message.status, QStringLiteral("sent"));
    EXPECT_EQ(message.body, QStringLiteral("hello"));
}

// A peer's creation time in milliseconds becomes microseconds; one too large for that (a garbled
// or forged number) is no time at all and the message takes the time it arrived.
TEST(NimMessageMapping, ACreationTimeBeyondMicrosecondsTakesTheArrivalTime)
{
    ManualTime time;
    // The second row is the largest value that still fits: the maximum divided by 1000 and
    // multiplied back loses only the last digits. The third, times 1000, would be
    // 17,971,797,519,595,520,000, above the 64-bit maximum of about 9.22 * 10^18. The last one
    // falls below the minimum in the same way. Both of these take the clock's time.
    const struct
    {
        qint64 createTime;
        Instant sentAt;
    } cases[] = {
        {1'700'000'000'000, 1'700'000'000'000'000},
        {std::numeric_limits<qint64>::max() / 1000, std::numeric_limits<qint64>::max() / 1000 * 1000},
        {17'971'797'519'595'520, time.nowMicros()},
        {std::numeric_limits<qint64>::min(), time.nowMicros()},
    };
    for (const auto &c : cases) {
        NimMessageFields fields = mapFields(QStringLiteral("text"));
        fields.createTime = c.createTime;
        EXPECT_EQ(messageFromNim(fields, kMapNoFolders, time).sentAt, c.sentAt) << c.createTime;
    }
}

TEST(NimMessageMapping, ListHelpers)
{
    ConversationSummary team;
    team.peer.convType = QStringLiteral("team");
    team.senderNickname = QStringLiteral("Ann");
    team.lastBody = QStringLiteral("[图片]");
    // In a team the preview names the sender; the one-to-one row below has the same nickname and
    // leaves it out.
    EXPECT_EQ(conversationListPreview(team), QStringLiteral("Ann：[图片]"));
    ConversationSummary p2p = team;
    p2p.peer.convType = QStringLiteral("p2p");
    EXPECT_EQ(conversationListPreview(p2p), QStringLiteral("[图片]"));
    p2p.lastBody.reset();
    EXPECT_EQ(conversationListPreview(p2p), QStringLiteral("暂无消息"));

    EXPECT_EQ(teamMemberCountLabel(0), QStringLiteral("0人"));
    // An unknown count gives no label, which differs from a known count of 0 and its `0人`.
    EXPECT_EQ(teamMemberCountLabel(std::nullopt), std::nullopt);
    // The flag decides what a tip without text shows: the notice placeholder here, an empty body
    // without the flag.
    EXPECT_EQ(nimPreviewBody(QStringLiteral("tip"), QStringLiteral(" "), true), QStringLiteral("[群通知]"));
    EXPECT_EQ(nimPreviewBody(QStringLiteral("tip"), std::nullopt), QString());

    ManualTime time(0x1234);
    // The clock's value is written in hexadecimal after the prefix, so 0x1234 appears as `1234`.
    EXPECT_EQ(newCardClientMsgId(time), QStringLiteral("card-1234"));
}

} // namespace
} // namespace orvane::test
