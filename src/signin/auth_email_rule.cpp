/*
 * Offers two separate checks for an e-mail field: a filter that drops characters during editing,
 * and a validator that judges the finished text. The validator trims and lower-cases a copy,
 * splits it at its single @, and tests the local part and the domain by their own rules. The
 * accepted sets differ: the filter drops characters such as ! and %, which the validator takes in
 * a local part.
 */
#include "signin/auth_email_rule.h"

#include <QList>
#include <QStringList>

namespace orvane {
namespace {

bool emailAsciiAllowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'@'
        || u == u'.' || u == u'_' || u == u'+' || u == u'-';
}

QString emailAsciiFilter(const QString &, const QString &newText)
{
    QString kept;
    kept.reserve(newText.size());
    for (const QChar c : newText) {
        if (emailAsciiAllowed(c))
            kept.append(c);
    }
    return kept;
}

// Only A-Z is folded: a full Unicode lower-casing turns the Kelvin sign into "k" and would
// pass an address that is sent with the sign in it.
QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

qsizetype codePoints(const QString &text)
{
    return text.toUcs4().size();
}

bool isLowerAsciiLetter(char32_t c)
{
    return c >= U'a' && c <= U'z';
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool localCharAllowed(char32_t c)
{
    static const QString specials = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    // The bound must come before the cast: U+1002E cut to 16 bits would be 0x2E and pass as a full
    // stop.
    return isLowerAsciiLetter(c) || isAsciiDigit(c) || (c < 0x80 && specials.contains(QChar(char16_t(c))));
}

bool localOk(const QString &local)
{
    const QList<uint> units = local.toUcs4();
    if (units.isEmpty() || units.size() > 64)
        return false;
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(QStringLiteral("..")))
        return false;
    for (const uint c : units) {
        if (!localCharAllowed(char32_t(c)))
            return false;
    }
    return true;
}

bool labelOk(const QString &label)
{
    const QList<uint> units = label.toUcs4();
    if (units.isEmpty() || units.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    for (const uint c : units) {
        if (!isLowerAsciiLetter(char32_t(c)) && !isAsciiDigit(char32_t(c)) && c != U'-')
            return false;
    }
    return true;
}

bool domainOk(const QString &domain)
{
    // The split keeps empty parts, so "a..com" gives an empty label, which labelOk refuses.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (!labelOk(label))
            return false;
    }
    const QList<uint> last = labels.last().toUcs4();
    if (last.size() < 2)
        return false;
    for (const uint c : last) {
        if (!isLowerAsciiLetter(char32_t(c)))
            return false;
    }
    return true;
}

bool authEmailOk(const QString &s)
{
    const qsizetype length = codePoints(s);
    if (length < 6 || length > 120)
        return false;
    const qsizetype at = s.indexOf(u'@');
    // Covers a missing @ (-1), an empty local part (0) and a second @.
    if (at <= 0 || s.indexOf(u'@', at + 1) >= 0)
        return false;
    return localOk(s.left(at)) && domainOk(s.mid(at + 1));
}

} // namespace

const AuthInputFilter &emailInputFormatter()
{
    static const AuthInputFilter filter = emailAsciiFilter;
    return filter;
}

QString formatAuthEmailInput(const QString &oldText, const QString &newText)
{
    return emailInputFormatter()(oldText, newText);
}

std::optional<QString> validateAuthEmail(const QString &text)
{
    const QString s = asciiLower(text.trimmed());
    if (s.isEmpty())
        return kAuthEmailEmptyText;
    if (!authEmailOk(s))
        return kAuthEmailBadText;
    return std::nullopt;
}

} // namespace orvane
