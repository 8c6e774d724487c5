#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// The official customer-service accounts: the senders of operations notices. Such a peer is
// titled "官方客服" and shown without a picture wherever a person is shown. Keys are account
// ids trimmed and lower-cased; an empty key never enters.
class OfficialCsIdentity final : public QObject
{
    Q_OBJECT
public:
    static OfficialCsIdentity &instance();

    bool matches(const QString &accountId) const;
    // True when the set grew (a new key raises the revision).
    bool rememberSender(const QString &accountId);
    // The set becomes exactly these keys; the revision rises once.
    void replaceSenders(const QSet<QString> &accountIds);
    QSet<QString> senderSnapshot() const { return keys_; }
    int revision() const { return revision_; }

    static QString keyOf(const QString &accountId) { return accountId.trimmed().toLower(); }

Q_SIGNALS:
    // Titles and avatars that depend on the set rebuild on it.
    void revisionChanged(int revision);

private:
    void raise();

    QSet<QString> keys_;
    int revision_ = 0;
};

// No picture for an official sender; else the avatar given.
std::optional<QString> officialCsSuppressedFace(const QString &accountId, const std::optional<QString> &avatar);

} // namespace orvane
