#include "core/records/person_names.h"


namespace orvane {

bool nameIsAccid(const QString &name, const QString &accid)
{
    const QString a = name.trimmed();
    const QString b = accid.trimmed();
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // Internal ids ("ov" and at least six digits) match whatever the case of their "ov". Rows
    // are named by the thousand on every list read, so no pattern engine here.
    const auto internalId = [](const QString &text) {
        if (text.size() < 8 || text.at(0).toLower() != QLatin1Char('o') || text.at(1).toLower() != QLatin1Char('v'))
            return false;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    };
    return a.compare(b, Qt::CaseInsensitive) == 0 && internalId(a) && internalId(b);
}

std::optional<QString> usablePersonLabel(const std::optional<QString> &label, const QString &accid)
{
    if (!label)
        return std::nullopt;
    QString t = label->trimmed();
    if (t.isEmpty() || t == kDefaultPersonName || nameIsAccid(t, accid))
        return std::nullopt;
    return t;
}

QString personDisplayName(const QString &accid, const std::optional<QString> &name,
                          const std::optional<QString> &remark)
{
    if (auto r = usablePersonLabel(remark, accid))
        return *r;
    if (auto n = usablePersonLabel(name, accid))
        return *n;
    return kDefaultPersonName;
}

} // namespace orvane
