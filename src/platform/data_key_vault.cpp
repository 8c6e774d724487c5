#include "platform/data_key_vault.h"

#include "core/base/debug_log.h"
#include "platform/secure_storage.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace orvane {
// Named rather than anonymous: coroutine frames of exported functions hold these types.
namespace keychain_detail {

struct KeychainJobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename JobType>
using KeychainJobPtr = std::unique_ptr<JobType, KeychainJobDeleter>;

template<typename JobType>
KeychainJobPtr<JobType> makeKeychainJob(const QString &service, const QString &entry)
{
    KeychainJobPtr<JobType> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plaintext copy of the key
    job->setKey(entry);
    return job;
}

// Starts the job and waits for its end. The wait is set up before start(): a job that
// fails at once reports within start().
QCoro::Task<void> runKeychainJob(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

QString keychainProblem(const QKeychain::Job &job)
{
    return QStringLiteral("keychain error %1: %2").arg(int(job.error())).arg(job.errorString());
}

} // namespace keychain_detail

using keychain_detail::keychainProblem;
using keychain_detail::makeKeychainJob;
using keychain_detail::runKeychainJob;

QString keychainServiceForBrand(const QString &brandId)
{
    return brandId + QStringLiteral(".secure-storage");
}

KeychainDataKeyVault::KeychainDataKeyVault(QString service, QString entry)
    : service_(std::move(service)), entry_(std::move(entry))
{
}

QCoro::Task<DataKey> KeychainDataKeyVault::obtainKey()
{
    auto read = makeKeychainJob<QKeychain::ReadPasswordJob>(service_, entry_);
    co_await runKeychainJob(read.get());
    if (read->error() == QKeychain::NoError) {
        if (auto key = DataKey::fromText(read->textData()))
            co_return *key;
        // Nothing can be decrypted under a key that does not decode: start over.
        debugLog(QStringLiteral("secure storage: the kept data key is unreadable; a new one is made"));
    } else if (read->error() != QKeychain::EntryNotFound) {
        throw SecureStorageFailure(keychainProblem(*read));
    }

    DataKey fresh = DataKey::generate();
    auto write = makeKeychainJob<QKeychain::WritePasswordJob>(service_, entry_);
    write->setTextData(fresh.toText());
    co_await runKeychainJob(write.get());
    if (write->error() != QKeychain::NoError)
        throw SecureStorageFailure(keychainProblem(*write));
    co_return fresh;
}

QCoro::Task<void> KeychainDataKeyVault::forgetKey()
{
    auto job = makeKeychainJob<QKeychain::DeletePasswordJob>(service_, entry_);
    co_await runKeychainJob(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageFailure(keychainProblem(*job));
}

} // namespace orvane
