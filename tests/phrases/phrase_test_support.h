/*
 * Gives phrase tests a store on a real temporary folder, a wrapper that delays another store, and
 * a generated image. The folder helpers go straight to the files under common_phrases, so a test
 * can look at or plant bytes without going through the store. The wrapper forwards to its inner
 * store after one pass of the event loop, so its tasks finish only while a loop is running.
 */
#pragma once

#include "phrases/common_phrase_store.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

namespace orvane::test {

// A private temporary folder standing for the application's data folder.
struct PhraseDisk
{
    QTemporaryDir dir;
    // Must stay below dir: members are built in order, and the lambda copies dir.path() here.
    std::shared_ptr<IoCommonPhraseStore> store =
        std::make_shared<IoCommonPhraseStore>([path = dir.path()] { return path; });

    QString accountFolder(const QString &segment) const
    {
        return dir.path() + QStringLiteral("/common_phrases/") + segment;
    }
    QStringList filesOf(const QString &segment) const
    {
        return QDir(accountFolder(segment)).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }
    QByteArray read(const QString &segment, const QString &name) const
    {
        QFile file(accountFolder(segment) + QLatin1Char('/') + name);
        // A file that can't be opened gives the same empty array as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool write(const QString &segment, const QString &name, const QByteArray &bytes) const
    {
        // Creates the parent folders too, so a test can plant a file before the store has written
        // anything.
        QDir().mkpath(accountFolder(segment));
        QFile file(accountFolder(segment) + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

// Every store call waits a turn of the event loop first, as a slow disk would: two changes
// that both read before either writes show a lost update.
class SlowPhraseStore final : public CommonPhraseStore
{
public:
    explicit SlowPhraseStore(std::shared_ptr<CommonPhraseStore> inner) : inner_(std::move(inner)) {}

    // Counts index and image writes together, after the pause and before the inner call, so a
    // write that then fails is counted; deletes are not.
    int writes = 0;

    QCoro::Task<std::optional<QString>> readIndex(QString account) override
    {
        co_await pause();
        co_return co_await inner_->readIndex(account);
    }
    QCoro::Task<void> writeIndex(QString account, QString text) override
    {
        co_await pause();
        ++writes;
        co_await inner_->writeIndex(account, text);
    }
    QCoro::Task<std::optional<QByteArray>> readImage(QString account, QString name) override
    {
        co_await pause();
        co_return co_await inner_->readImage(account, name);
    }
    QCoro::Task<void> writeImage(QString account, QString name, QByteArray bytes) override
    {
        co_await pause();
        ++writes;
        co_await inner_->writeImage(account, name, bytes);
    }
    QCoro::Task<void> deleteImage(QString account, QString name) override
    {
        co_await pause();
        co_await inner_->deleteImage(account, name);
    }

private:
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0); // the next turn of the event loop, not a time
        co_await timer;
    }
    std::shared_ptr<CommonPhraseStore> inner_;
};

// A small PNG of one colour.
inline QByteArray phrasePng(QSize size = QSize(120, 80), QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace orvane::test
