#include "notices/ops/ops_notice_ledger.h"

#include "contacts/friend_ids.h"
#include "contacts/official_cs_identity.h"
#include "core/base/json.h"
#include "core/base/json_in.h"
#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QDateTime>
#include <QList>
#include <algorithm>

namespace orvane {

namespace {

// No account and a blank one share the "guest" entry.
QString opsNoticeKeyOfAccount(const QString &accountId)
{
    return opsNoticeStorageKey(accountId);
}

// Keeps the store alive until its write has landed, after the ledger has moved on.
QCoro::Task<void> saveOpsNoticeDetached(std::shared_ptr<OpsNoticeReadStore> store, std::optional<QString> account,
                                        OpsNoticeSnapshot snapshot)
{
    try {
        co_await store->save(std::move(account), std::move(snapshot));
    } catch (...) {
        // The read state then lasts for this process only.
    }
}

QCoro::Task<OpsNoticeSnapshot> loadOpsNoticeOrEmpty(std::shared_ptr<OpsNoticeReadStore> store,
                                                    std::optional<QString> account)
{
    try {
        co_return co_await store->load(std::move(account));
    } catch (...) {
        co_return OpsNoticeSnapshot{};
    }
}

} // namespace

QString opsNoticeStorageKey(const std::optional<QString> &account)
{
    return accountStoreKey(QStringLiteral("ops_notice"), account.value_or(QString()));
}

QString encodeOpsNoticeSnapshot(const OpsNoticeSnapshot &snapshot)
{
    QList<qint64> ids(snapshot.ids.cbegin(), snapshot.ids.cend());
    std::sort(ids.begin(), ids.end());
    QList<QString> senders(snapshot.senders.cbegin(), snapshot.senders.cend());
    std::sort(senders.begin(), senders.end());

    Json idList = Json::array();
    for (const qint64 id : std::as_const(ids))
        idList.push_back(id);
    Json senderList = Json::array();
    for (const QString &sender : std::as_const(senders))
        senderList.push_back(utf8(sender));
    Json root = Json::object();
    root["ids"] = idList;
    root["senders"] = senderList;
    return qs(root.dump());
}

OpsNoticeSnapshot decodeOpsNoticeSnapshot(const std::optional<QString> &text)
{
    OpsNoticeSnapshot snapshot;
    if (!text || text->isEmpty())
        return snapshot;
    const std::optional<Json> root = parseJsonIn(*text);
    if (!root || !root->is_object())
        return snapshot;
    if (const auto ids = root->find("ids"); ids != root->end() && ids->is_array()) {
        for (const Json &entry : *ids) {
            // The same rule as every stored id: a positive whole number, never a numeric text.
            if (const auto id = friendIdOfJson(entry))
                snapshot.ids.insert(*id);
        }
    }
    if (const auto senders = root->find("senders"); senders != root->end() && senders->is_array()) {
        for (const Json &entry : *senders) {
            if (const QString key = OfficialCsIdentity::keyOf(jsonText(entry)); !key.isEmpty())
                snapshot.senders.insert(key);
        }
    }
    return snapshot;
}

IoOpsNoticeReadStore::IoOpsNoticeReadStore(std::shared_ptr<AccountTextStore> texts) : texts_(std::move(texts)) {}

QCoro::Task<OpsNoticeSnapshot> IoOpsNoticeReadStore::load(std::optional<QString> account)
{
    co_return decodeOpsNoticeSnapshot(co_await loadAccountTextOrNone(texts_, account.value_or(QString())));
}

QCoro::Task<void> IoOpsNoticeReadStore::save(std::optional<QString> account, OpsNoticeSnapshot snapshot)
{
    return saveAccountTextOrLog(texts_, account.value_or(QString()), encodeOpsNoticeSnapshot(snapshot),
                                QStringLiteral("ops notice"));
}

std::shared_ptr<OpsNoticeReadStore> createOpsNoticeReadStore(std::shared_ptr<SecureStorage> storage)
{
    if (!storage)
        storage = defaultSecureStorage();
    return std::make_shared<IoOpsNoticeReadStore>(
        std::make_shared<SecureAccountTextStore>(std::move(storage), opsNoticeKeyOfAccount));
}

// One ledger for the process: the rail's badge, the notice pages and the host on top of the
// signed-in page all read and mark the same notices.
OpsNoticeLedger &OpsNoticeLedger::instance()
{
    static OpsNoticeLedger ledger;
    return ledger;
}

QCoro::Task<void> OpsNoticeLedger::bind(std::optional<QString> account, std::shared_ptr<OpsNoticeReadStore> store)
{
    const int generation = ++bindGeneration_;
    store_ = store;
    account_ = account;
    // The previous account's read ids say nothing about this one; what is marked or learned
    // before the stored state arrives is kept on top of it.
    read_.clear();
    pendingRead_.clear();
    pendingSenders_.clear();
    binding_ = true;

    OpsNoticeSnapshot snapshot;
    if (store)
        snapshot = co_await loadOpsNoticeOrEmpty(store, account);
    // The process-wide ledger outlives every caller; only a newer bind makes this one stale.
    if (generation != bindGeneration_)
        co_return;
    binding_ = false;

    const bool markedMeanwhile = !snapshot.ids.contains(pendingRead_);
    read_ = snapshot.ids;
    read_.unite(pendingRead_);
    QSet<QString> senders = snapshot.senders;
    bool learnedMeanwhile = false;
    for (const QString &sender : std::as_const(pendingSenders_)) {
        if (!senders.contains(sender)) {
            senders.insert(sender);
            learnedMeanwhile = true;
        }
    }
    pendingRead_.clear();
    pendingSenders_.clear();
    OfficialCsIdentity::instance().replaceSenders(senders);
    publish();
    if (markedMeanwhile || learnedMeanwhile)
        save();
}

void OpsNoticeLedger::replaceListed(const QSet<qint64> &ids)
{
    listed_ = ids;
    publish();
}

void OpsNoticeLedger::mark(qint64 id)
{
    if (id < 1 || read_.contains(id)) {
        publish();
        return;
    }
    read_.insert(id);
    publish();
    if (binding_) {
        pendingRead_.insert(id);
        return;
    }
    save();
}

void OpsNoticeLedger::rememberSender(const QString &accountId)
{
    if (!OfficialCsIdentity::instance().rememberSender(accountId))
        return;
    if (binding_) {
        // The bind replaces the set once loaded; this sender is added back then.
        pendingSenders_.insert(OfficialCsIdentity::keyOf(accountId));
        return;
    }
    save();
}

void OpsNoticeLedger::resetForTest()
{
    ++bindGeneration_;
    read_.clear();
    listed_.clear();
    pendingRead_.clear();
    pendingSenders_.clear();
    binding_ = false;
    store_.reset();
    account_.reset();
    OfficialCsIdentity::instance().replaceSenders({});
    if (unread_ != 0) {
        unread_ = 0;
        Q_EMIT unreadCountChanged(unread_);
    }
}

void OpsNoticeLedger::publish()
{
    int unread = 0;
    for (const qint64 id : std::as_const(listed_)) {
        if (!read_.contains(id))
            ++unread;
    }
    if (unread == unread_)
        return;
    unread_ = unread;
    Q_EMIT unreadCountChanged(unread_);
}

void OpsNoticeLedger::save()
{
    if (!store_)
        return;
    saveOpsNoticeDetached(store_, account_, OpsNoticeSnapshot{read_, OfficialCsIdentity::instance().senderSnapshot()});
}

QString opsNoticeWhen(std::optional<Instant> time)
{
    if (!time)
        return QString();
    // Whole milliseconds toward the past, so an instant just before the epoch stays in its minute.
    qint64 millis = *time / 1000;
    if (*time % 1000 < 0)
        --millis;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    const QDate date = local.date();
    const QTime clock = local.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day()) +
           QLatin1Char(' ') + two(clock.hour()) + QLatin1Char(':') + two(clock.minute());
}

} // namespace orvane

#include "moc_ops_notice_ledger.cpp"
