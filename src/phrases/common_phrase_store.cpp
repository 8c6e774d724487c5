/*
 * Keeps each account's phrase index and pictures as private files in a folder of its own. Reads,
 * writes and deletes get their path from pathOf, which checks the name and prepares the folders
 * before any file is touched. Index work and picture writes run directly in the calling thread;
 * only picture reads go to a worker. The store does not order changes itself: callers do that
 * through the chain changesOf gives them.
 */
#include "phrases/common_phrase_store.h"

#include "phrases/common_phrase.h"
#include "platform/private_file_io.h"
#include "platform/secure_storage.h"

#include <QCoro/QCoroFuture>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

const QString kIndexName = QStringLiteral("phrases.json");

// The result of a read on a worker thread. A Failure is carried as its message, so that readImage
// can raise it again in the awaiting coroutine.
struct PhraseFileRead
{
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
};

PhraseFileRead readPhraseFile(const QString &path, qint64 maxBytes)
{
    try {
        return {readPrivateFile(path, maxBytes), std::nullopt};
    } catch (const Failure &failure) {
        return {std::nullopt, failure.message()};
    }
}

} // namespace

// The chain is made on first use and then kept. Its key is the same segment that names the
// account's folder, so accounts that map to one folder also share one chain.
WriteChain &CommonPhraseStore::changesOf(const QString &account)
{
    std::shared_ptr<WriteChain> &chain = chains_[commonPhraseAccountSegment(account)];
    if (!chain)
        chain = std::make_shared<WriteChain>();
    return *chain;
}

IoCommonPhraseStore::IoCommonPhraseStore(std::function<QString()> root) : root_(std::move(root)) {}

QString IoCommonPhraseStore::pathOf(const QString &account, const QString &name) const
{
    // Checked before the folders are prepared, so a refused name leaves nothing behind on disk.
    if (name != kIndexName && !isCommonPhraseFileName(name))
        throw CommonPhraseException(kCommonPhraseInvalidImage);
    // Asked anew on each call, so a changed root applies from the next operation on.
    const QString root = root_ ? root_() : QString();
    if (root.isEmpty())
        throw SecureStorageFailure(QStringLiteral("no folder for common phrases"));
    // Both levels are made private and refused when they are links, so nothing below them
    // can lead out of the folder.
    const QString base = root + QStringLiteral("/common_phrases");
    makePrivateFolder(base);
    const QString folder = base + QLatin1Char('/') + commonPhraseAccountSegment(account);
    makePrivateFolder(folder);
    return folder + QLatin1Char('/') + name;
}

QCoro::Task<std::optional<QString>> IoCommonPhraseStore::readIndex(QString account)
{
    const QString path = pathOf(account, kIndexName);
    const std::optional<QByteArray> bytes = readPrivateFile(path, kMaxIndexBytes);
    if (!bytes) {
        // No bytes need not mean no file, so the size is looked up: an index over the limit fails,
        // anything else reads as none. If both read as none, a caller could take the list for
        // empty and write a new index over the large one.
        const std::optional<qint64> size = privateFileSize(path);
        if (size && *size > kMaxIndexBytes)
            throw SecureStorageFailure(QStringLiteral("the common phrases index is too large"));
        co_return std::nullopt;
    }
    // Malformed sequences become replacement characters rather than failing the read.
    co_return QString::fromUtf8(*bytes);
}

QCoro::Task<void> IoCommonPhraseStore::writeIndex(QString account, QString text)
{
    replacePrivateFile(pathOf(account, kIndexName), text.toUtf8());
    co_return;
}

QCoro::Task<std::optional<QByteArray>> IoCommonPhraseStore::readImage(QString account, QString name)
{
    // Resolved before the worker starts, so the name check and the root function run in the
    // caller's thread.
    const QString path = pathOf(account, name);
    // A picture may be large: read off the UI thread.
    auto reading = QtConcurrent::run(&readPhraseFile, path, kMaxImageBytes);
    const PhraseFileRead read = co_await reading;
    if (read.failure)
        throw SecureStorageFailure(*read.failure);
    co_return read.bytes;
}

QCoro::Task<void> IoCommonPhraseStore::writeImage(QString account, QString name, QByteArray bytes)
{
    replacePrivateFile(pathOf(account, name), bytes);
    co_return;
}

QCoro::Task<void> IoCommonPhraseStore::deleteImage(QString account, QString name)
{
    removePrivateFile(pathOf(account, name));
    co_return;
}

// Each call makes a separate store with its own chains, so changes made through two of them are
// not ordered against each other.
std::shared_ptr<CommonPhraseStore> createCommonPhraseStore()
{
    return std::make_shared<IoCommonPhraseStore>(
        [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); });
}

std::shared_ptr<CommonPhraseStore> defaultCommonPhraseStore()
{
    // Built on the first call and then shared, which puts all its users on the same chains.
    static const std::shared_ptr<CommonPhraseStore> store = createCommonPhraseStore();
    return store;
}

} // namespace orvane
