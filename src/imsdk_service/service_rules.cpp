/*
 * Holds the text limits with their user texts, the default answers of the rules interface, and a
 * rule set that permits everything. A text check runs from textRefusal through serviceTextRefusal
 * to one table row, which fixes the limit, the unit of counting and the refusal text;
 * serviceTextLimit reads the same row, so the two cannot disagree.
 */
#include "imsdk_service/service_rules.h"

#include "imsdk/nim_message.h"

#include <QChar>
#include <QList>
#include <algorithm>

namespace orvane {

namespace {

struct ServiceTextRow
{
    qsizetype limit;
    bool codeUnits; // counted in UTF-16 units, as the composer counts a message
    bool oneLine;
    const char16_t *tooLong;
    // Null in rows that are not one line; it is read only after oneLine is tested, so a new
    // one-line row needs both texts.
    const char16_t *badCharacter; // one-line fields only
};

const ServiceTextRow &serviceTextRow(ServiceTextField field)
{
    // The rows are static because callers get a reference to them.
    static const ServiceTextRow teamName{30, false, true, u"群名称不能超过30个字", u"群名称包含不支持的字符"};
    static const ServiceTextRow nickname{30, false, true, u"群昵称不能超过30个字", u"群昵称包含不支持的字符"};
    static const ServiceTextRow applicationNote{200, false, false, u"申请理由不能超过200个字", nullptr};
    static const ServiceTextRow friendNote{200, false, false, u"验证消息过长", nullptr};
    static const ServiceTextRow teamText{5000, false, false, u"内容过长", nullptr};
    static const ServiceTextRow messageText{5000, true, false, u"消息过长", nullptr};
    switch (field) {
    case ServiceTextField::TeamName: return teamName;
    case ServiceTextField::TeamNickname: return nickname;
    case ServiceTextField::ApplicationNote: return applicationNote;
    case ServiceTextField::FriendNote: return friendNote;
    case ServiceTextField::TeamText: return teamText;
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    // Without a default label, compilers can warn when a new field has no case.
    case ServiceTextField::MessageText: break;
    }
    return messageText;
}

// A name shown on one line must not break it nor turn the text around it: control characters,
// line and paragraph separators, and the bidirectional embeddings, overrides and isolates are
// refused. Joiners stay, since emoji sequences are made with them.
bool serviceBreaksLine(char32_t c)
{
    // Tab and newline are control characters and are refused; the zero-width joiner U+200D is a
    // format character outside these ranges and passes.
    return QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

// Overrides just the pure virtual rules, so text limits, the outsider's view and the empty joined
// come from the base class.
class PermissiveServiceRules final : public ServiceRules
{
public:
    NimStatus mayMessage(const QString &, const QString &, const NimMessage *) const override { return nimOk(); }
    QStringList addableToTeam(const QString &, const QString &, const QStringList &accounts) const override
    {
        return accounts;
    }
    NimStatus mayPost(const QString &, const QString &, ServicePost, const NimMessage *) const override
    {
        return nimOk();
    }
    NimStatus mayChangeTeam(const QString &, const QString &, ServiceTeamChange) const override { return nimOk(); }
};

} // namespace

ServiceRules::~ServiceRules() = default;

std::optional<QString> ServiceRules::textRefusal(ServiceTextField field, const QString &text) const
{
    return serviceTextRefusal(field, text);
}

bool ServiceRules::seesWholeTeam(const QString &, const QString &, bool member) const
{
    return member;
}

void ServiceRules::joined(const QString &, const QStringList &) {}

qsizetype serviceTextLimit(ServiceTextField field)
{
    return serviceTextRow(field).limit;
}

std::optional<QString> serviceTextRefusal(ServiceTextField field, const QString &text)
{
    const ServiceTextRow &row = serviceTextRow(field);
    if (row.codeUnits) {
        // An emoji outside the basic plane takes two units, so 2500 of them just fit the limit of
        // 5000 and one more is refused.
        if (text.size() > row.limit)
            return QString::fromUtf16(row.tooLong);
        return std::nullopt;
    }
    // Counted in code points here: 30 such emoji fit a team name although the string's size is 60.
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() > row.limit)
        return QString::fromUtf16(row.tooLong);
    // Runs after the length check, so a name that is too long and also holds a tab gets the length
    // text. Empty text passes both.
    if (row.oneLine
        && std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return serviceBreaksLine(char32_t(c)); }))
        return QString::fromUtf16(row.badCharacter);
    return std::nullopt;
}

std::shared_ptr<ServiceRules> permissiveServiceRules()
{
    return std::make_shared<PermissiveServiceRules>();
}

// Copies field by field from an empty record, so a field added to NimTeam stays at its default for
// outsiders until it is listed here.
NimTeam outsiderTeamView(const NimTeam &team)
{
    NimTeam view;
    view.teamId = team.teamId;
    view.teamType = team.teamType;
    view.name = team.name;
    view.avatar = team.avatar;
    view.ownerAccountId = team.ownerAccountId;
    view.memberCount = team.memberCount;
    view.joinMode = team.joinMode;
    view.isValidTeam = team.isValidTeam;
    return view;
}

} // namespace orvane
