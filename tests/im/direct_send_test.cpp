#include "im/send/direct_send.h"
#include "im/send/direct_send_switch.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

TEST(DirectSendSwitch, BuildSettingAndTestHarness)
{
    // An empty setting means on, except under the test harness. Off words are trimmed and matched
    // without case, so " false " and "OFF" both switch it off. "yes" and "on" enable it even in
    // the harness, while the unknown "maybe" acts like an empty setting outside it.
    const struct
    {
        QString setting;
        bool inTest;
        bool on;
    } cases[] = {
        {"", false, true},     {"", true, false},      {"OFF", false, false}, {"OFF", true, false},
        {" false ", false, false}, {"0", true, false}, {"No", false, false},  {"yes", true, true},
        {"maybe", false, true}, {"on", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(directSdkSendEnabled(c.inTest, c.setting), c.on) << c.setting.toStdString() << " test=" << c.inTest;
        // The first argument makes no difference for these kinds: the result depends on the switch
        // and on whether the kind can be sent directly.
        for (const bool on : {false, true}) {
            for (const char *kind : {"text", "image", "file", "video", "audio", "location", "card", ""}) {
                const QString k = QString::fromLatin1(kind);
                const bool expected = on && sdkDirectSendKind(k);
                EXPECT_EQ(directSendApplies(true, k, on), expected) << kind << on;
                EXPECT_EQ(directSendApplies(false, k, on), expected) << kind << on;
            }
        }
    }
}

TEST(DirectSendSwitch, TestHarnessFlagMustSayTrue)
{
    const QByteArray before = qgetenv("ORVANE_TEST_HARNESS");
    // Remembered apart from the value, so that a variable that was unset at the start is left
    // unset at the end.
    const bool had = qEnvironmentVariableIsSet("ORVANE_TEST_HARNESS");
    // The match is exact: "1" and "TRUE" do not count as being in the harness.
    for (const auto &[value, inTest] : {std::pair{"true", true}, std::pair{"1", false}, std::pair{"TRUE", false}}) {
        qputenv("ORVANE_TEST_HARNESS", value);
        EXPECT_EQ(p2pSdkSendInTest(), inTest) << value;
        // The variable is read anew on each call, so a change made by qputenv shows up at once.
        EXPECT_EQ(p2pDirectSendOn(), directSdkSendEnabled(inTest, compiledSdkSendSetting())) << value;
    }
    qunsetenv("ORVANE_TEST_HARNESS");
    EXPECT_FALSE(p2pSdkSendInTest());
    // The environment belongs to the whole process, so the old value goes back for whatever runs
    // next.
    if (had)
        qputenv("ORVANE_TEST_HARNESS", before);
}

TEST(DirectSendReceipt, TrimsIdsAndDatesAMissingTimeNow)
{
    test::ManualTime time;
    // Creation times arrive in milliseconds and leave in microseconds: 1'700'000'000'123 becomes
    // 1'700'000'000'123'000. Zero, negative and missing times are replaced by the clock's current
    // time.
    const struct
    {
        std::optional<qint64> creation;
        Instant expected;
    } cases[] = {
        {0, time.nowMicros()},
        {std::nullopt, time.nowMicros()},
        {-5, time.nowMicros()},
        {1'700'000'000'123, 1'700'000'000'123'000},
    };
    for (const auto &c : cases) {
        const NimDirectReceipt receipt =
            nimDirectReceipt(QStringLiteral(" c1 "), c.creation, QStringLiteral(" 99 "), time);
        EXPECT_EQ(receipt.sentAt, c.expected) << c.creation.value_or(-1);
        EXPECT_EQ(receipt.clientMsgId, QStringLiteral("c1"));
        EXPECT_EQ(receipt.serverMsgId, QStringLiteral("99"));
    }
    // A blank server id is allowed and becomes nullopt, but a receipt without a usable client id
    // is refused with StateError.
    EXPECT_EQ(nimDirectReceipt(QStringLiteral("c1"), 1, QStringLiteral("  "), time).serverMsgId, std::nullopt);
    EXPECT_THROW(nimDirectReceipt(QStringLiteral("  "), 1, std::nullopt, time), StateError);
}

// The address is padded on purpose, so the tests can see it trimmed. Width and height are set
// because a picture is refused without them.
ChatMedia directSendMedia()
{
    ChatMedia media;
    media.url = QStringLiteral(" https://files.example/a.png ");
    media.name = QStringLiteral("a.png");
    media.size = 2048;
    media.md5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    media.ext = QStringLiteral("png");
    media.width = 640;
    media.height = 480;
    return media;
}

TEST(DirectSendAttachment, RawJsonKeepsItsKeyOrder)
{
    // The comparison is on the text and not on parsed JSON, so a change in key order fails too.
    EXPECT_EQ(androidPreuploadedAttachmentRaw(QStringLiteral("image"), directSendMedia()),
              QStringLiteral(R"({"url":"https://files.example/a.png","name":"a.png","size":2048,)"
                             R"("md5":"0cc175b9c0f1b6a831c399e269772661","ext":"png","sen":"nim_default_im",)"
                             R"("KEY_V2_INTERNAL_UPLOAD_STATE":1,"w":640,"h":480})"));
    // The media still has a width and height, yet a file's JSON leaves them out. A missing md5 is
    // written as null and its key stays.
    ChatMedia file = directSendMedia();
    file.md5.clear();
    EXPECT_EQ(androidPreuploadedAttachmentRaw(QStringLiteral("file"), file),
              QStringLiteral(R"({"url":"https://files.example/a.png","name":"a.png","size":2048,"md5":null,)"
                             R"("ext":"png","sen":"nim_default_im","KEY_V2_INTERNAL_UPLOAD_STATE":1})"));
}

class DirectSendOverSdk : public ::testing::Test
{
protected:
    // The order matters: accounts exist before the login, and the SDK is initialised before its
    // login service is used.
    DirectSendOverSdk()
    {
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        service->accounts().add(QStringLiteral("ov2"), QStringLiteral("tok-2"));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-test");
        options.sdkRootDir = QStringLiteral("/tmp/nim-direct-send-test");
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        // Attached before the login, since a sync that finished during it would otherwise be
        // missed and the wait below would run out.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
        EXPECT_TRUE(test::spinUntil([&] { return synced.count() >= 1; }));
    }

    // Looks up by client id alone, whatever the conversation, in the database of the signed-in
    // account.
    std::optional<NimMessage> localCopy(const QString &clientId)
    {
        return sdk.localDatabase(QStringLiteral("ov1")).findByClientId(clientId);
    }

    // The failure text of a send, or "sent" when it went through.
    QString outcomeOf(QCoro::Task<NimDirectReceipt> send)
    {
        try {
            runTask(std::move(send));
            return QStringLiteral("sent");
        } catch (const NimSendUnconfirmed &e) {
            // The prefix lets a test tell a send whose fate is unknown from one that plainly
            // failed, even where the message is the same.
            return QStringLiteral("unconfirmed: ") + e.message();
        } catch (const Failure &e) {
            return e.textForm();
        }
    }

    // One manual clock is shared by the service, the SDK and the sender. It is declared first
    // because the members after it are built with it.
    test::ManualTime time;
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    NimDirectSender sender{sdk, time};
    const QString conversation = joinNimConversationId("ov1", NimConversationType::P2p, "ov2");
};

TEST_F(DirectSendOverSdk, TextGoesOutWithTrimmedIdsAndComesBackAsAReceipt)
{
    // The client id and the extension are trimmed before they reach the SDK, while the text keeps
    // its spaces.
    const NimDirectReceipt receipt = runTask(sender.sendP2pText(
        conversation, QStringLiteral(" 你好 "), QStringLiteral(" c-1 "), QStringLiteral(R"( {"quote":{}} )")));
    EXPECT_EQ(receipt.clientMsgId, QStringLiteral("c-1"));
    const auto stored = localCopy(QStringLiteral("c-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, QStringLiteral(" 你好 ")); // sent as typed
    EXPECT_EQ(stored->serverExtension, QStringLiteral(R"({"quote":{}})"));
    EXPECT_EQ(receipt.serverMsgId, stored->messageServerId);
    // The receipt takes its time from the stored message, turned from milliseconds into
    // microseconds.
    EXPECT_EQ(receipt.sentAt, stored->createTime * 1000);
}

TEST_F(DirectSendOverSdk, FailuresBecomeUserTexts)
{
    // A failure to create the message gives a fixed text when the SDK adds no detail; otherwise
    // the code and the trimmed detail are shown. An SDK call that throws keeps its own "code=408
    // offline" form. A null answer to the send is reported as unconfirmed.
    const struct
    {
        NimOp op;
        NimScriptedAnswer answer;
        QString outcome;
    } cases[] = {
        {NimOp::CreateTextMessage, NimScriptedAnswer::failure(414), "云信没有生成文本消息"},
        {NimOp::CreateTextMessage, NimScriptedAnswer::failure(414, " bad text "),
         "消息没有发出去（414 bad text）"},
        {NimOp::SendMessage, NimScriptedAnswer::failure(416, "too fast"), "消息没有发出去（416 too fast）"},
        {NimOp::SendMessage, NimScriptedAnswer::failure(500), "消息没有发出去（500）"},
        {NimOp::SendMessage, NimScriptedAnswer::throwing(408, "offline"), "code=408 offline"},
        {NimOp::SendMessage, NimScriptedAnswer::failure(500, kNimSendReturnedNull),
         "unconfirmed: 消息没有发出去（500 sendMessage returned null）"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each answer serves one call: the two creation failures are used up by the time the
        // SendMessage cases run.
        sdk.script().add(c.op, c.answer);
        // A fresh id per case, so the lookup below cannot find a copy left by an earlier one.
        const QString clientId = QStringLiteral("f-%1").arg(++n);
        EXPECT_EQ(outcomeOf(sender.sendP2pText(conversation, QStringLiteral("x"), clientId)), c.outcome);
        const auto copy = localCopy(clientId);
        // A failed send may leave a local copy, but not one with a server id, since that is the
        // sign of a stored message.
        EXPECT_TRUE(!copy || copy->messageServerId.isEmpty()) << "nothing stored for " << c.outcome.toStdString();
    }
    // Six cases but four calls: the two creation failures stop before SendMessage, and no failed
    // send is tried again.
    EXPECT_EQ(sdk.script().calls(NimOp::SendMessage), 4);
}

TEST_F(DirectSendOverSdk, NullAnswerCountsAsSentOnlyWhenTheSdkHoldsTheStoredMessage)
{
    // The service stored the message (another path delivered it here), but the send answered null.
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = QStringLiteral("c-null");
    message.text = QStringLiteral("hi");
    // Sent through the service directly, so the message reaches the database by delivery and not
    // through the sender under test.
    ASSERT_TRUE(service->messages().send(QStringLiteral("ov1"), {}, conversation, message).ok());
    // Delivery takes a while. Without this wait the sender could look for the copy before it
    // arrives and report the send as unconfirmed.
    ASSERT_TRUE(test::spinUntil([&] { return localCopy(QStringLiteral("c-null")).has_value(); }));

    sdk.script().add(NimOp::SendMessage, NimScriptedAnswer::failure(500, kNimSendReturnedNull));
    const NimDirectReceipt receipt =
        runTask(sender.sendP2pText(conversation, QStringLiteral("hi"), QStringLiteral("c-null")));
    const auto stored = localCopy(QStringLiteral("c-null"));
    EXPECT_EQ(receipt.clientMsgId, QStringLiteral("c-null"));
    // The null answer carries no ids, so the server id and the time have to come from the copy
    // found by client id.
    EXPECT_EQ(receipt.serverMsgId, stored->messageServerId);
    EXPECT_FALSE(stored->messageServerId.isEmpty());
    EXPECT_EQ(receipt.sentAt, stored->createTime * 1000);

    // Without a client id nothing can be looked up: not reported as sent.
    sdk.script().add(NimOp::SendMessage, NimScriptedAnswer::failure(500, kNimSendReturnedNull));
    EXPECT_THROW(runTask(sender.sendUploadedP2pMedia(conversation, QStringLiteral("file"), directSendMedia())),
                 NimSendUnconfirmed);
}

TEST_F(DirectSendOverSdk, NullAnswerIsNotConfirmedByACopyInAnotherConversation)
{
    // Client ids are the clients' own: another conversation may hold the same one, stored.
    service->accounts().add(QStringLiteral("ov3"), QStringLiteral("tok-3"));
    const QString elsewhere = joinNimConversationId("ov1", NimConversationType::P2p, "ov3");
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = QStringLiteral("c-same");
    message.text = QStringLiteral("hi");
    ASSERT_TRUE(service->messages().send(QStringLiteral("ov1"), {}, elsewhere, message).ok());
    ASSERT_TRUE(test::spinUntil([&] { return localCopy(QStringLiteral("c-same")).has_value(); }));
    // The copy has a server id, so the conversation is the one thing that can keep it from
    // confirming the send.
    ASSERT_FALSE(localCopy(QStringLiteral("c-same"))->messageServerId.isEmpty());

    sdk.script().add(NimOp::SendMessage, NimScriptedAnswer::failure(500, kNimSendReturnedNull));
    EXPECT_EQ(outcomeOf(sender.sendP2pText(conversation, QStringLiteral("hi"), QStringLiteral("c-same"))),
              QStringLiteral("unconfirmed: 消息没有发出去（500 sendMessage returned null）"));
}

TEST_F(DirectSendOverSdk, MediaIsCheckedBeforeAnythingReachesTheSdk)
{
    // A width of zero is treated like a missing one.
    ChatMedia noWidth = directSendMedia();
    noWidth.width = 0;
    ChatMedia notUploaded = directSendMedia();
    notUploaded.url = QStringLiteral("  ");
    const struct
    {
        QString kind;
        ChatMedia media;
        QString outcome;
    } cases[] = {
        {"image", noWidth, "图片尺寸还没准备好"},
        {"video", directSendMedia(), "这种消息不走直发"},
        {"file", notUploaded, "附件还没传完"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcomeOf(sender.sendUploadedP2pMedia(conversation, c.kind, c.media, QStringLiteral("m"))),
                  c.outcome);
    // No call was made, so each refusal came from the sender's own checks.
    EXPECT_EQ(sdk.script().calls(NimOp::SendMessage), 0);
}

TEST_F(DirectSendOverSdk, UploadedFileGoesOutWithItsPreparedAttachment)
{
    ChatMedia file = directSendMedia();
    // A file needs no dimensions, unlike the picture refused in the test above.
    file.width.reset();
    file.height.reset();
    const NimDirectReceipt receipt =
        runTask(sender.sendUploadedP2pMedia(conversation, QStringLiteral("file"), file, QStringLiteral(" f-1 ")));
    const auto stored = localCopy(QStringLiteral("f-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(receipt.serverMsgId, stored->messageServerId);
    EXPECT_EQ(stored->messageType, NimMessageType::File);
    EXPECT_EQ(stored->text, std::nullopt);
    ASSERT_TRUE(stored->attachment);
    EXPECT_EQ(stored->attachment->url, QStringLiteral("https://files.example/a.png"));
    EXPECT_EQ(stored->attachment->sceneName, QStringLiteral("nim_default_im"));
    EXPECT_EQ(stored->attachment->uploadState, NimAttachmentUploadState::Succeeded);
    // The attachment JSON is stored exactly as the function built it, key order included.
    EXPECT_EQ(stored->attachment->raw, androidPreuploadedAttachmentRaw(QStringLiteral("file"), file));
}

} // namespace
} // namespace orvane
