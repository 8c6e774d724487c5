// The product server's records and the pushes that ride on the IM service: a selector byte
// picks one reader, the rest is its JSON (or its text). A reader may refuse what it is given
// only with a declared parse failure (FormatException); anything else escaping is a fault.
#include "fuzz_target.h"

#include "contacts/friend_push.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "core/records/auth_records.h"
#include "core/records/chat_card.h"
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/records/chat_message.h"
#include "core/records/chat_quote.h"
#include "core/records/contact_tag.h"
#include "core/records/conversation_summary.h"
#include "core/records/favourite_records.h"
#include "core/records/feedback_records.h"
#include "core/records/file_upload.h"
#include "core/records/friend_records.h"
#include "core/records/moment_records.h"
#include "core/records/ops_notice_records.h"
#include "core/records/peer_info.h"
#include "core/records/profile_records.h"
#include "core/records/radar_records.h"
#include "core/records/read_receipt.h"
#include "core/records/speak_span.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_lock.h"
#include "core/records/team_profile.h"
#include "core/records/team_side_records.h"
#include "core/transport/errors.h"
#include "core/transport/kick_hub.h"
#include "im/hidden/hidden_records.h"
#include "notices/notice_event.h"
#include "phrases/common_phrase.h"

#include <iterator>

namespace {

using orvane::Json;

using JsonReader = void (*)(const Json &);

// Every JSON reader of a record, one a selector value.
const JsonReader kRecordReaders[] = {
    [](const Json &j) { (void)orvane::AuthFlowBegin::fromJson(j); },
    [](const Json &j) { (void)orvane::AuthFlowSession::fromJson(j); },
    [](const Json &j) { (void)orvane::QrSessionTicket::fromJson(j); },
    [](const Json &j) { (void)orvane::QrSessionPoll::fromJson(j); },
    [](const Json &j) { (void)orvane::NimLoginCredential::fromJson(j); },
    [](const Json &j) { (void)orvane::registeredSessionFromJson(j); },
    [](const Json &j) { (void)orvane::ChatCard::fromJson(j); },
    [](const Json &j) { (void)orvane::parseLocationMap(j); },
    [](const Json &j) { (void)orvane::ChatMedia::fromJson(j); },
    [](const Json &j) { (void)orvane::parseChatMessage(j); },
    [](const Json &j) { (void)orvane::ChatQuote::fromJson(j); },
    [](const Json &j) { (void)orvane::ContactTag::fromJson(j); },
    [](const Json &j) { (void)orvane::parseContactTagList(j); },
    [](const Json &j) { (void)orvane::parseConversationSummary(j); },
    [](const Json &j) { (void)orvane::FavoriteItem::fromJson(j); },
    [](const Json &j) { (void)orvane::parseFavoriteListPage(j); },
    [](const Json &j) { (void)orvane::FeedbackImageRef::fromJson(j); },
    [](const Json &j) { (void)orvane::FeedbackMineItem::fromJson(j); },
    [](const Json &j) { (void)orvane::FileUploadResult::fromJson(j, 1024); },
    [](const Json &j) { (void)orvane::FriendInfo::fromJson(j); },
    [](const Json &j) { (void)orvane::parseFriendInfoList(j); },
    [](const Json &j) { (void)orvane::FriendRequestItem::fromJson(j); },
    [](const Json &j) { (void)orvane::BlockedContact::fromJson(j); },
    [](const Json &j) { (void)orvane::FriendMarkResult::fromJson(j); },
    [](const Json &j) { (void)orvane::parseMoment(j); },
    [](const Json &j) { (void)orvane::parseMomentComment(j); },
    [](const Json &j) { (void)orvane::parseMomentAuthor(j); },
    [](const Json &j) { (void)orvane::parseMomentMedia(j); },
    [](const Json &j) { (void)orvane::parseOpsNoticeSummary(j); },
    [](const Json &j) { (void)orvane::parseOpsNoticeDetail(j); },
    [](const Json &j) { (void)orvane::parseOpsNoticePage(j); },
    [](const Json &j) { (void)orvane::parsePeerInfo(j, QStringLiteral("p2p")); },
    [](const Json &j) { (void)orvane::parsePeerInfo(j, QStringLiteral("team")); },
    [](const Json &j) { (void)orvane::ProfileInfo::fromJson(j); },
    [](const Json &j) { (void)orvane::UserCard::fromJson(j); },
    [](const Json &j) { (void)orvane::MyLimits::fromJson(j); },
    [](const Json &j) { (void)orvane::parseStickerList(j); },
    [](const Json &j) { (void)orvane::RadarNearby::fromData(j); },
    [](const Json &j) { (void)orvane::parseMessageReadReceipt(j); },
    [](const Json &j) {
        (void)orvane::parseSpeakWindows(orvane::jsonMember(j, "windows"), orvane::readNumber(j, "start"),
                                        orvane::readNumber(j, "end"));
    },
    [](const Json &j) { (void)orvane::parseTeamJoinApplication(j); },
    [](const Json &j) { (void)orvane::parseTeamJoinApplications(j); },
    [](const Json &j) { (void)orvane::TeamClearMessagesResult::fromJson(j); },
    [](const Json &j) { (void)orvane::parseTeamMembersAdd(j); },
    [](const Json &j) { (void)orvane::parseStringList(j); },
    [](const Json &j) { (void)orvane::OwnerSendResult::fromJson(j); },
    [](const Json &j) { (void)orvane::MemoryWipeTask::fromJson(j); },
    [](const Json &j) { (void)orvane::parseTeamLevel(j); },
    [](const Json &j) { (void)orvane::parseTeamLevels(j); },
    [](const Json &j) { (void)orvane::parseTeamQuotaRequest(j); },
    [](const Json &j) { (void)orvane::parseTeamQuotaRequests(j); },
    [](const Json &j) { (void)orvane::parseTeamStatus(j); },
    [](const Json &j) { (void)orvane::parseTeamBanStatus(j); },
    [](const Json &j) { (void)orvane::normalizeTeamIdToken(j); },
    [](const Json &j) { (void)orvane::parseTeamProfile(j); },
    [](const Json &j) { (void)orvane::TeamPinnedMessageSummary::fromJson(j); },
    [](const Json &j) { (void)orvane::parseTeamPinnedItem(j); },
    [](const Json &j) { (void)orvane::parseTeamPins(j); },
    [](const Json &j) { (void)orvane::TeamHistoryPage::fromJson(j); },
    [](const Json &j) { (void)orvane::parseJoinedTeamPage(j); },
    [](const Json &j) { (void)orvane::parseTeamLookup(j); },
    [](const Json &j) { (void)orvane::CommonPhrase::fromJson(j); },
};

// The count comes from the array itself, so a reader added to the table joins the selector's range
// with no other edit. With the 62 readers listed, selectors 0 to 61 are table indices and the
// numbers after them belong to readPush. A reader put in the middle shifts the selectors of those
// behind it, and saved inputs then reach other readers than before.
constexpr size_t kRecordReaderCount = std::size(kRecordReaders);

// The pushes' readers take text: a custom notification's content, a kick's description, the
// hidden-records reply's body.
void readPush(size_t which, orvane::fuzz::Input &input)
{
    // The caller passes 0 to 3, the selector less the table's length. Each case takes its small
    // fields first and rest() last, since rest() hands over what is left. The readers get text
    // here, not parsed JSON, so their own parsing is under test too.
    switch (which) {
    case 0: {
        // fromUtf8 makes a QString of whatever bytes come, with malformed sequences replaced or
        // dropped, so a reader sees odd text but no raw bytes. The other two arguments are
        // constants: only the content varies, and an input gives the same call on each run.
        const QString content = QString::fromUtf8(input.rest());
        (void)orvane::customNoticeEvent(content, QStringLiteral("ov1"), 1'700'000'000'000);
        break;
    }
    case 1:
        (void)orvane::friendPushOf(QString::fromUtf8(input.rest()));
        break;
    case 2: {
        // The code's byte is taken before the text. Values 0 to 7 pass through as the code, and
        // the other 248 stand for a kick without one: byte 3 gives code 3, byte 8 gives nullopt.
        // The description is thus often read with no code beside it.
        const uint8_t reason = input.byte();
        const std::optional<int> code = reason < 8 ? std::optional<int>(reason) : std::nullopt;
        (void)orvane::KickNotice::parse(code, QString::fromUtf8(input.rest()));
        break;
    }
    // Takes the last selector, 3. A further push reader needs a case of its own here and a larger
    // number than 4 in the target's modulus; without the second change it is never reached.
    default: {
        orvane::HiddenTransportResult reply;
        // A set flag gives 200; otherwise the status is the next byte times 3, from 0 to 765, so
        // byte 134 gives 402. As 200 is no multiple of 3, the second arm never yields it. Only
        // that arm uses up the extra byte, so its body starts one byte later.
        reply.status = input.flag() ? 200 : int(input.byte()) * 3;
        reply.body = QString::fromUtf8(input.rest());
        (void)orvane::decodeHiddenRecordsReply(reply);
        break;
    }
    }
}

} // namespace

// One input runs one reader and its result is dropped: what counts is how the call ends, not what
// it returns. Control goes from the selector either to readPush with the bytes left, or through
// parseJsonIn to the table.
ORVANE_FUZZ_TARGET(records, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    // The modulus is 62 + 4 = 66: byte 61 is the table's last entry, 62 to 65 are the pushes, and
    // 66 wraps round to entry 0. One byte is enough only while the sum stays within 256; beyond
    // that the last selectors could not be reached.
    const size_t which = input.byte() % (kRecordReaderCount + 4);
    // The block holds the JSON parse and the push readers as well as the table's call, so a
    // FormatException from any of them ends the run quietly.
    try {
        if (which >= kRecordReaderCount) {
            readPush(which - kRecordReaderCount, input);
            return 0;
        }
        // Text that does not parse leaves this empty and no reader is called. The readers
        // therefore start from a parsed value, though one of any shape.
        const std::optional<Json> json = orvane::parseJsonIn(input.rest());
        if (json)
            kRecordReaders[which](*json);
    } catch (const orvane::FormatException &) {
        // A declared parse failure: the record's shape is wrong.
    }
    return 0;
}
