// Who gets a stored file: its uploader and whoever may read a message that carries it.
#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_file_access.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"

#include <QTemporaryDir>

namespace orvane::test {
namespace {

class FileAccess : public WireTest
{
protected:
    // The bytes and the name are the same on every call; the cases below rely on each upload still
    // getting an address of its own.
    QString upload(const QString &uploader) { return service->files().store("bytes", "a.png", "im", uploader); }

    NimMessage sendFile(const QString &sender, const QString &conversationId, const QString &url)
    {
        NimMessage image;
        image.messageType = NimMessageType::Image;
        image.attachment = NimAttachment{};
        image.attachment->kind = NimAttachmentKind::Image;
        image.attachment->url = url;
        const NimResult<NimMessage> sent = service->messages().send(sender, {}, conversationId, image);
        EXPECT_TRUE(sent.ok()) << sent.code;
        // When the send fails, the failure is recorded and the caller gets an empty message.
        return sent.data.value_or(NimMessage{});
    }

    bool gets(const QString &account, const QString &url)
    {
        return fileForAccount(*service, account, url) != nullptr;
    }
};

TEST_F(FileAccess, GoesToTheUploaderAndTheReadersOfAMessageThatCarriesIt)
{
    // The sends to t1 and the leave below need the team to exist.
    makeTeam();
    const QString p2p = upload("ov1");
    sendFile("ov1", p2pOf("ov1", "ov2"), p2p);
    const QString beforeLeaving = upload("ov2");
    sendFile("ov2", teamOf("ov2", "t1"), beforeLeaving);
    // The order matters: one file is sent to the team before ov3 leaves and one after. What counts
    // is membership at the time of sending, so ov3 keeps the first and is refused the second.
    service->teams().leave("t1", "ov3");
    const QString afterLeaving = upload("ov2");
    sendFile("ov2", teamOf("ov2", "t1"), afterLeaving);
    const QString recalled = upload("ov1");
    // The inner send runs first, and revoke gets the message as the service returned it. After
    // that ov3 can no longer get the file, while its uploader still can.
    service->messages().revoke("ov1", {}, sendFile("ov1", p2pOf("ov1", "ov3"), recalled));
    // Stays out of every message. Such a file is not held back from other accounts: ov3 gets it,
    // unlike the recalled one.
    const QString unsent = upload("ov1");

    struct Case
    {
        const char *name;
        QString account;
        QString url;
        bool gets;
    };
    // Access is decided for the stored file, so the receiver also gets it under an address with a
    // thumbnail query added.
    const Case cases[] = {
        {"p2p sender", "ov1", p2p, true},
        {"p2p receiver", "ov2", p2p, true},
        {"p2p receiver, thumbnail", "ov2", p2p + "?imageView&thumbnail=120x90", true},
        {"outsider of the p2p", "ov3", p2p, false},
        {"no account", "", p2p, false},
        {"team member", "ov1", beforeLeaving, true},
        {"former member, sent while a member", "ov3", beforeLeaving, true},
        {"former member, sent after leaving", "ov3", afterLeaving, false},
        {"member, sent after the other left", "ov1", afterLeaving, true},
        {"receiver of a recalled message", "ov3", recalled, false},
        {"uploader of a recalled message", "ov1", recalled, true},
        {"a file no message carries", "ov3", unsent, true},
        {"an address this storage never gave out", "ov1",
         service->files().baseUrl() + "/im/" + QString(32, '0') + "/a.png", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gets(c.account, c.url), c.gets);
    }
}

// Speech to text over the wire reads the file as a download would.
TEST_F(FileAccess, AVoiceMessagesWordsGoOnlyToWhoMayHearIt)
{
    const QByteArray audio("voice bytes");
    // The transcript is tied to the audio bytes, not to an address, so it can be set before the
    // file is stored.
    service->files().setTranscript(audio, QStringLiteral("明天见"));
    const QString url = service->files().store(audio, "v.aac", "im", "ov1");
    sendFile("ov1", p2pOf("ov1", "ov2"), url);
    EXPECT_EQ(signedIn("ov2").call("messages.voiceToText", Json{{"url", utf8(url)}}).data, Json("明天见"));
    // An outsider is told that the file is not found, not that access is denied.
    EXPECT_EQ(signedIn("ov3").call("messages.voiceToText", Json{{"url", utf8(url)}}).code, nimcode::kNotFound);
}

// The store keeps who uploaded a file and which messages carry it across a restart.
TEST_F(FileAccess, SurvivesARestartOfAStoredService)
{
    // Declared before both services, so the directory is removed after the second one has let go
    // of the database.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("im.sqlite");
    QString sent;
    QString kept;
    {
        // The block ends the first service before the second opens the same path, so what the
        // second knows must come from the database.
        ImServiceSide stored(appKey(), time, permissiveServiceRules(), path);
        for (const char *account : {"ov1", "ov2", "ov3"})
            stored.accounts().add(account, QStringLiteral("tok-") + account);
        sent = stored.files().store("bytes", "a.png", "im", "ov1");
        // Never sent, so after the restart it must still count as a file that no message carries.
        kept = stored.files().store("bytes", "b.png", "im", "ov1");
        NimMessage image;
        image.messageType = NimMessageType::Image;
        image.attachment = NimAttachment{};
        image.attachment->kind = NimAttachmentKind::Image;
        image.attachment->url = sent;
        ASSERT_TRUE(stored.messages().send("ov1", {}, p2pOf("ov1", "ov2"), image).ok());
    }
    ImServiceSide reopened(appKey(), time, permissiveServiceRules(), path);
    EXPECT_TRUE(fileForAccount(reopened, "ov2", sent));
    // This is the check that the link between message and file was kept. Had it been lost, the
    // file would look unsent and ov3 would get it, as happens with the other file below.
    EXPECT_FALSE(fileForAccount(reopened, "ov3", sent));
    EXPECT_TRUE(fileForAccount(reopened, "ov1", sent));
    EXPECT_TRUE(fileForAccount(reopened, "ov3", kept));
}

} // namespace
} // namespace orvane::test
