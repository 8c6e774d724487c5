/*
 * Keeps the current word list as a finished, read-only object and replaces it whole. At start the
 * list comes from the database row, or from the built-in words when there is none; a replacement
 * is saved first and published afterwards. Whoever still holds the earlier list keeps it intact
 * through its shared pointer.
 */
#include "devserver/server/dev_sensitive_words.h"

#include "core/base/time_source.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/routes_conversations_records.h"

#include <QCryptographicHash>

namespace orvane {

namespace {

// A few harmless words, enough to see a refusal in a development session.
const char kDevSensitiveWords[] = "# development word list\n"
                                  "敏感词\n"
                                  "测试屏蔽\n"
                                  "blockedword\n";

std::shared_ptr<const DevSensitiveList> devSensitiveList(QByteArray bytes, qint64 updatedMs)
{
    auto list = std::make_shared<DevSensitiveList>();
    list->bytes = std::move(bytes);
    // Taken over the exact bytes, so even a changed comment or word order gives another version.
    list->sha256 = QString::fromLatin1(QCryptographicHash::hash(list->bytes, QCryptographicHash::Sha256).toHex());
    list->updatedAt = devIsoTime(updatedMs);
    // Counted as the clients read the file: each line trimmed, comments left out.
    for (const QString &line : QString::fromUtf8(list->bytes).split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        if (!word.isEmpty() && !word.startsWith(QLatin1Char('#')))
            ++list->count;
    }
    return list;
}

} // namespace

DevSensitiveWords::DevSensitiveWords(DevDatabase &db, const Clock &clock) : db_(db), clock_(clock)
{
    // The CHECK holds the table to a single row, which replace() inserts or overwrites.
    db_.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS sensitive_words (id INTEGER PRIMARY KEY CHECK (id = 1), "
                              "words TEXT NOT NULL, updated_ms INTEGER NOT NULL)"));
    // The built-in list is not written back, so without a row its time is that of the current
    // start.
    QSqlQuery stored = db_.run(QStringLiteral("SELECT words, updated_ms FROM sensitive_words WHERE id = 1"));
    if (stored.next())
        current_ = devSensitiveList(stored.value(0).toString().toUtf8(), stored.value(1).toLongLong());
    else
        current_ = devSensitiveList(QByteArray(kDevSensitiveWords), clock_.nowMicros() / 1000);
}

std::shared_ptr<const DevSensitiveList> DevSensitiveWords::replace(const QStringList &words)
{
    // Every word ends its line, the last one too: "a" and "b" become "a\nb\n".
    const QString text = words.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const qint64 now = clock_.nowMicros() / 1000;
    DevDatabase::Transaction transaction(db_);
    db_.run(QStringLiteral("INSERT INTO sensitive_words (id, words, updated_ms) VALUES (1, ?, ?) "
                           "ON CONFLICT(id) DO UPDATE SET words = excluded.words, updated_ms = excluded.updated_ms"),
            {text, now});
    transaction.commit();
    // Set only after the commit, so a write that throws leaves the earlier list being served.
    current_ = devSensitiveList(text.toUtf8(), now);
    return current_;
}

} // namespace orvane
