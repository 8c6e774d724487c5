#pragma once

#include "core/async/one_shot.h"
#include "notices/ops/ops_notice_ledger.h"
#include "platform/account_text_store.h"

#include <QMap>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvane::test {

// The notice ledger's texts by storage key, whose reads can be held until the test lets them
// go and whose calls can fail, as a slow or locked keychain or a broken file would.
class OpsNoticeTexts final : public AccountTextStore
{
public:
    QCoro::Task<std::optional<QString>> load(QString accountId) override
    {
        const QString key = opsNoticeStorageKey(accountId);
        if (gate)
            co_await gate->wait();
        if (failLoad)
            throw std::runtime_error("unreadable");
        co_return texts.contains(key) ? std::optional<QString>(texts.value(key)) : std::nullopt;
    }
    QCoro::Task<void> save(QString accountId, QString text) override
    {
        ++saves;
        if (failSave)
            throw std::runtime_error("disk full");
        texts.insert(opsNoticeStorageKey(accountId), text);
        co_return;
    }

    void keep(const QString &account, const OpsNoticeSnapshot &snapshot)
    {
        texts.insert(opsNoticeStorageKey(account), encodeOpsNoticeSnapshot(snapshot));
    }
    OpsNoticeSnapshot kept(const QString &account) const
    {
        return decodeOpsNoticeSnapshot(texts.value(opsNoticeStorageKey(account)));
    }
    // Lets every held read go (also at teardown, so that no read is left hanging).
    void release()
    {
        if (gate)
            gate->settle();
    }

    QMap<QString, QString> texts;
    std::optional<OneShot> gate;
    bool failLoad = false;
    bool failSave = false;
    int saves = 0;
};

} // namespace orvane::test
