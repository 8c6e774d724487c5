#include "contacts/official_cs_identity.h"

namespace orvane {

OfficialCsIdentity &OfficialCsIdentity::instance()
{
    static OfficialCsIdentity identity;
    return identity;
}

bool OfficialCsIdentity::matches(const QString &accountId) const
{
    const QString key = keyOf(accountId);
    return !key.isEmpty() && keys_.contains(key);
}

bool OfficialCsIdentity::rememberSender(const QString &accountId)
{
    const QString key = keyOf(accountId);
    if (key.isEmpty() || keys_.contains(key))
        return false;
    keys_.insert(key);
    raise();
    return true;
}

void OfficialCsIdentity::replaceSenders(const QSet<QString> &accountIds)
{
    keys_.clear();
    for (const QString &id : accountIds) {
        if (const QString key = keyOf(id); !key.isEmpty())
            keys_.insert(key);
    }
    raise();
}

void OfficialCsIdentity::raise()
{
    ++revision_;
    Q_EMIT revisionChanged(revision_);
}

std::optional<QString> officialCsSuppressedFace(const QString &accountId, const std::optional<QString> &avatar)
{
    if (OfficialCsIdentity::instance().matches(accountId))
        return std::nullopt;
    return avatar;
}

} // namespace orvane

#include "moc_official_cs_identity.cpp"
