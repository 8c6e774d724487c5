#include "core/records/person_names.h"

#include <QRegularExpression>

namespace orvane {

bool nameIsAccid(const QString &name, const QString &accid)
{
    const QString a = name.trimmed();
    const QString b = accid.trimmed();
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    static const QRegularExpression internalId(QStringLiteral("^ov[0-9]{6,}$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return internalId.match(a).hasMatch() && internalId.match(b).hasMatch()
        && a.compare(b, Qt::CaseInsensitive) == 0;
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
