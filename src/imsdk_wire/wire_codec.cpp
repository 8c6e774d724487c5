/*
 * Turns strings and string lists into JSON and reads strings, lists, booleans, numbers and enums
 * back, testing the JSON type before extracting so that a mismatch yields false rather than an
 * exception. The record readers reach these overloads through wireMember, one member at a time,
 * and a single false here fails the whole record. Integers share one path: the int reader narrows
 * what the qint64 reader accepted, and the enum readers check that int against a list or a range.
 * Enums need no toWire here because the record writer stores their underlying integer itself.
 */
#include "imsdk_wire/wire_codec.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace orvane {

Json toWire(const QString &value)
{
    return utf8(value);
}

bool fromWire(const Json &json, QString &out)
{
    // The test has to precede get_ref, which throws when the stored type differs from the
    // requested one.
    if (!json.is_string())
        return false;
    out = qs(json.get_ref<const std::string &>());
    return true;
}

Json toWire(const QStringList &value)
{
    Json array = Json::array();
    for (const QString &text : value)
        array.push_back(utf8(text));
    return array;
}

bool fromWire(const Json &json, QStringList &out)
{
    if (!json.is_array())
        return false;
    out.clear();
    out.reserve(qsizetype(json.size()));
    for (const Json &item : json) {
        // One bad item fails the whole list: ["a", 1] answers false with "a" already appended to
        // `out`.
        if (!item.is_string())
            return false;
        out.append(qs(item.get_ref<const std::string &>()));
    }
    return true;
}

bool fromWire(const Json &json, bool &out)
{
    if (!json.is_boolean())
        return false;
    out = json.get<bool>();
    return true;
}

bool fromWire(const Json &json, qint64 &out)
{
    // 1.0 is not an integer here: the writer never produces it, so it is someone else's value.
    if (json.is_number_unsigned()) {
        // Unsigned values are handled first because is_number_integer is true for them as well,
        // and a plain get<qint64> would wrap the large ones. 9223372036854775807 passes,
        // 9223372036854775808 is refused.
        const auto value = json.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(value);
        return true;
    }
    if (!json.is_number_integer())
        return false;
    out = json.get<qint64>();
    return true;
}

bool fromWire(const Json &json, int &out)
{
    qint64 value = 0;
    // The range is tested on the wide value before narrowing: 2147483648 reads as a qint64 but is
    // refused here.
    if (!fromWire(json, value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = int(value);
    return true;
}

bool fromWire(const Json &json, double &out)
{
    // Integers are accepted too, so 5 reads as 5.0, whereas the integer readers refuse 5.0.
    if (!json.is_number())
        return false;
    out = json.get<double>();
    return true;
}

namespace {

// For enums whose values may have gaps: only a listed enumerator matches, and `out` is untouched
// otherwise.
template<typename E>
bool wireEnumOf(const Json &json, E &out, std::initializer_list<E> known)
{
    int value = 0;
    if (!fromWire(json, value))
        return false;
    for (const E candidate : known) {
        if (int(candidate) == value) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// Accepts every integer from first to last, so the enum must be contiguous and the two bounds must
// be its lowest and highest values. An enumerator added after last is refused until the caller's
// bound moves.
template<typename E>
bool wireEnumRange(const Json &json, E &out, E first, E last)
{
    int value = 0;
    if (!fromWire(json, value) || value < int(first) || value > int(last))
        return false;
    out = E(value);
    return true;
}

} // namespace

// A new message type must be added to this list as well, or any record carrying it fails to read.
bool fromWire(const Json &json, NimMessageType &out)
{
    using T = NimMessageType;
    return wireEnumOf(json, out,
                      {T::Invalid, T::Text, T::Image, T::Audio, T::Video, T::Location, T::Notification, T::File,
                       T::AvChat, T::Tip, T::Robot, T::Call, T::Custom, T::ChatroomNotification});
}

bool fromWire(const Json &json, NimLoginClientType &out)
{
    using T = NimLoginClientType;
    return wireEnumOf(json, out, {T::Unknown, T::Android, T::Ios, T::Pc, T::WindowsPhone, T::Web, T::Rest, T::Mac});
}

bool fromWire(const Json &json, NimConversationType &out)
{
    return wireEnumRange(json, out, NimConversationType::Unknown, NimConversationType::SuperTeam);
}

bool fromWire(const Json &json, NimMessageSendingState &out)
{
    return wireEnumRange(json, out, NimMessageSendingState::Unknown, NimMessageSendingState::Sending);
}

bool fromWire(const Json &json, NimAttachmentKind &out)
{
    return wireEnumRange(json, out, NimAttachmentKind::File, NimAttachmentKind::Custom);
}

bool fromWire(const Json &json, NimAttachmentUploadState &out)
{
    return wireEnumRange(json, out, NimAttachmentUploadState::Unknown, NimAttachmentUploadState::Uploading);
}

bool fromWire(const Json &json, NimNotificationType &out)
{
    return wireEnumRange(json, out, NimNotificationType::TeamInvite, NimNotificationType::Other);
}

bool fromWire(const Json &json, NimQueryDirection &out)
{
    return wireEnumRange(json, out, NimQueryDirection::Descending, NimQueryDirection::Ascending);
}

bool fromWire(const Json &json, NimClearHistoryMode &out)
{
    return wireEnumRange(json, out, NimClearHistoryMode::All, NimClearHistoryMode::LocalOnly);
}

bool fromWire(const Json &json, NimLastMessageState &out)
{
    return wireEnumRange(json, out, NimLastMessageState::Default, NimLastMessageState::ClientFill);
}

bool fromWire(const Json &json, NimKickedOfflineReason &out)
{
    return wireEnumRange(json, out, NimKickedOfflineReason::ClientExclusive, NimKickedOfflineReason::Client);
}

bool fromWire(const Json &json, NimTeamType &out)
{
    return wireEnumRange(json, out, NimTeamType::Normal, NimTeamType::Super);
}

bool fromWire(const Json &json, NimTeamMemberRole &out)
{
    return wireEnumRange(json, out, NimTeamMemberRole::Normal, NimTeamMemberRole::Manager);
}

bool fromWire(const Json &json, NimTeamJoinMode &out)
{
    return wireEnumRange(json, out, NimTeamJoinMode::Free, NimTeamJoinMode::Invite);
}

bool fromWire(const Json &json, NimTeamJoinActionType &out)
{
    return wireEnumRange(json, out, NimTeamJoinActionType::Application, NimTeamJoinActionType::Invitation);
}

bool fromWire(const Json &json, NimTeamJoinActionStatus &out)
{
    return wireEnumRange(json, out, NimTeamJoinActionStatus::Initial, NimTeamJoinActionStatus::Expired);
}

bool fromWire(const Json &json, NimFriendDeletionType &out)
{
    return wireEnumRange(json, out, NimFriendDeletionType::ByMe, NimFriendDeletionType::ByFriend);
}

bool fromWire(const Json &json, NimFriendApplicationStatus &out)
{
    return wireEnumRange(json, out, NimFriendApplicationStatus::Initial, NimFriendApplicationStatus::Expired);
}

// Kind counts from Created = 0 to MemberKicked = 8, so 8 is read and 9 or -1 is refused.
bool fromWire(const Json &json, ServiceTeamEvent::Kind &out)
{
    return wireEnumRange(json, out, ServiceTeamEvent::Kind::Created, ServiceTeamEvent::Kind::MemberKicked);
}

bool fromWire(const Json &json, ServiceFriendEvent::Kind &out)
{
    return wireEnumRange(json, out, ServiceFriendEvent::Kind::FriendAdded, ServiceFriendEvent::Kind::BlockListRemoved);
}

} // namespace orvane
