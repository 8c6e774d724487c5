#pragma once

#include "core/async/write_chain.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Where an account's common phrases are kept: its index and one file per picture. `account`
// is the account id as the book was given it.
class CommonPhraseStore
{
public:
    virtual ~CommonPhraseStore() = default;

    // None when there is no index.
    virtual QCoro::Task<std::optional<QString>> readIndex(QString account) = 0;
    virtual QCoro::Task<void> writeIndex(QString account, QString text) = 0;
    // None when the picture is not there.
    virtual QCoro::Task<std::optional<QByteArray>> readImage(QString account, QString name) = 0;
    virtual QCoro::Task<void> writeImage(QString account, QString name, QByteArray bytes) = 0;
    // Nothing to do when it is not there.
    virtual QCoro::Task<void> deleteImage(QString account, QString name) = 0;

    // The changes of one account's book run one after another through this chain, whichever
    // book started them: each reads the index the one before it wrote, so none is lost.
    WriteChain &changesOf(const QString &account);

private:
    QHash<QString, std::shared_ptr<WriteChain>> chains_;
};

// The store on disk: "common_phrases/<account segment>/" under a root folder asked for on
// every operation. Folders are 0700, files 0600, written whole then renamed into place, and
// no link in the account folder is ever followed.
class IoCommonPhraseStore final : public CommonPhraseStore
{
public:
    // Larger pictures are not read (they could not have been added).
    static constexpr qint64 kMaxImageBytes = 30 * 1024 * 1024;
    // An index larger than this fails to read rather than reading as empty (which the next
    // change would then overwrite).
    static constexpr qint64 kMaxIndexBytes = 64 * 1024 * 1024;

    explicit IoCommonPhraseStore(std::function<QString()> root);

    QCoro::Task<std::optional<QString>> readIndex(QString account) override;
    QCoro::Task<void> writeIndex(QString account, QString text) override;
    QCoro::Task<std::optional<QByteArray>> readImage(QString account, QString name) override;
    QCoro::Task<void> writeImage(QString account, QString name, QByteArray bytes) override;
    QCoro::Task<void> deleteImage(QString account, QString name) override;

    // The account folder (made private on the way, fails on a link); the name is checked.
    QString pathOf(const QString &account, const QString &name) const;

private:
    std::function<QString()> root_;
};

// A store under the application's data folder.
std::shared_ptr<CommonPhraseStore> createCommonPhraseStore();
// The one store of the process, made on first use: every book over it shares the account
// chains, so the page and the chat pages never write over each other.
std::shared_ptr<CommonPhraseStore> defaultCommonPhraseStore();

} // namespace orvane
