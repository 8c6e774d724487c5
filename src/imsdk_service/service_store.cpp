/*
 * Keeps records and counters in one SQLite file and groups their writes into transactions. Opening
 * checks the file first, then turns on write-ahead logging, creates the tables in a new file and
 * prepares the three write statements. Each write first calls write(), which starts the SQL
 * transaction if a batch is open and has none yet; begin() and end() count the nesting, and the
 * end that brings the count to zero commits. Errors are thrown by fail(), while destructors log
 * them instead.
 */
#include "imsdk_service/service_store.h"

#include "core/base/json_in.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <atomic>
#include <utility>

namespace orvane {

namespace {

// Stored as user_version and compared on opening. It must not be 0, which stands for a new file,
// and changing it makes existing files be refused.
constexpr int kServiceStoreVersion = 1;

// These names are the values of the kind column: rows written under a name are no longer found
// once it changes.
QString storeKindName(StoreKind kind)
{
    switch (kind) {
    case StoreKind::Account: return QStringLiteral("account");
    case StoreKind::Conversation: return QStringLiteral("conversation");
    case StoreKind::Message: return QStringLiteral("message");
    case StoreKind::ClearMark: return QStringLiteral("clear_mark");
    case StoreKind::Team: return QStringLiteral("team");
    case StoreKind::File: return QStringLiteral("file");
    case StoreKind::Transcript: return QStringLiteral("transcript");
    case StoreKind::Settings: return QStringLiteral("settings");
    case StoreKind::Collection: return QStringLiteral("collection");
    case StoreKind::PendingWipe: return QStringLiteral("pending_wipe");
    }
    return QString();
}

QString storeCounterName(StoreCounter counter)
{
    switch (counter) {
    case StoreCounter::NextServerId: return QStringLiteral("next_server_id");
    case StoreCounter::LastMessageTime: return QStringLiteral("last_message_time");
    case StoreCounter::NextFileId: return QStringLiteral("next_file_id");
    case StoreCounter::NextBroadcastId: return QStringLiteral("next_broadcast_id");
    case StoreCounter::NextCollectionId: return QStringLiteral("next_collection_id");
    }
    return QString();
}

// Qt connection names are shared by the whole process, and adding one already in use replaces the
// earlier connection. The atomic counter gives each store its own name, whichever thread creates
// it.
QString nextStoreConnectionName()
{
    static std::atomic<quint64> next{1};
    return QStringLiteral("orvane-service-store-%1").arg(next++);
}

} // namespace

// Groups all Qt handles of the connection so that one reset drops them together. The queries are
// declared after db and are therefore destroyed before it.
struct ServiceStore::Db
{
    QString name = nextStoreConnectionName();
    QSqlDatabase db;
    QSqlQuery put;
    QSqlQuery remove;
    QSqlQuery setCounter;
};

ServiceStore::ServiceStore(const QString &path) : path_(path), db_(std::make_unique<Db>())
{
    db_->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db_->name);
    try {
        if (!db_->db.isValid())
            fail(QStringLiteral("no SQLite driver"), QStringLiteral("install the Qt SQLite plugin"));
        db_->db.setDatabaseName(path_);
        if (!db_->db.open())
            fail(QStringLiteral("cannot open"), db_->db.lastError().text());
        const int version = checkFile();
        QSqlQuery q(db_->db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()
            || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("cannot use write-ahead logging"), q.lastError().text());
        q.finish();
        // FULL: an answer leaves only after its changes are on disk, even through a power cut.
        if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
            fail(QStringLiteral("cannot set synchronous mode"), q.lastError().text());
        // The tables must exist before prepareWrites(), since SQLite compiles a statement against
        // the current schema.
        if (version == 0)
            createSchema();
        prepareWrites();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is taken down
        // here. The name is copied because removeDatabase() needs it after db_ is gone.
        const QString name = db_->name;
        db_->db.close();
        db_.reset();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
}

// Reads the whole file once, so that damage shows now rather than halfway through loading,
// and writes nothing: a file the service refuses stays as it was. Answers the schema version
// (0 for a new, empty file).
int ServiceStore::checkFile() const
{
    QSqlQuery q(db_->db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        fail(QStringLiteral("not a readable database"), q.lastError().text());
    // A sound file gives the single row "ok", otherwise there is a row per problem. The error
    // quotes at most three: this first row and up to two more.
    if (q.value(0).toString() != QLatin1String("ok")) {
        QStringList problems{q.value(0).toString()};
        while (problems.size() < 3 && q.next())
            problems.append(q.value(0).toString());
        fail(QStringLiteral("damaged database"), problems.join(QStringLiteral("; ")));
    }
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        fail(QStringLiteral("cannot read the schema version"), q.lastError().text());
    const int version = q.value(0).toInt();
    q.finish();
    // Version 0 is also what a database shows whose owner never set one, so only a file without
    // any schema entries passes as new.
    if (version == 0) {
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            fail(QStringLiteral("cannot read the schema"), q.lastError().text());
        if (q.value(0).toInt() != 0)
            fail(QStringLiteral("refused"), QStringLiteral("the database of another program"));
    } else if (version != kServiceStoreVersion) {
        fail(QStringLiteral("refused"), QStringLiteral("unknown schema version %1").arg(version));
    }
    return version;
}

// A record's seq keeps the order records were first put in (an upsert keeps it), which is the
// order of a conversation's messages; an explicit integer key survives VACUUM.
void ServiceStore::createSchema()
{
    // The version is set in the same transaction as the tables, so an interrupted creation does
    // not leave a file with a version but no tables.
    const QString schema[] = {
        QStringLiteral("CREATE TABLE records(seq INTEGER PRIMARY KEY, kind TEXT NOT NULL, id TEXT NOT NULL, "
                       "body TEXT NOT NULL, data BLOB, UNIQUE(kind, id))"),
        QStringLiteral("CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)"),
        QStringLiteral("PRAGMA user_version=%1").arg(kServiceStoreVersion),
    };
    QSqlQuery q(db_->db);
    // These statements run on their own query instead of through put(), so the transaction is
    // started by hand. If one fails, the constructor closes the connection and SQLite drops the
    // unfinished transaction.
    begin();
    write();
    for (const QString &statement : schema) {
        if (!q.exec(statement))
            fail(QStringLiteral("cannot create the schema"), q.lastError().text());
    }
    end();
}

// Prepared once and reused for every write; the order of the question marks must match the
// bindValue() positions in put(), remove() and setCounter().
void ServiceStore::prepareWrites()
{
    db_->put = QSqlQuery(db_->db);
    db_->remove = QSqlQuery(db_->db);
    db_->setCounter = QSqlQuery(db_->db);
    if (!db_->put.prepare(QStringLiteral("INSERT INTO records(kind, id, body, data) VALUES(?, ?, ?, ?) "
                                         "ON CONFLICT(kind, id) DO UPDATE SET body = excluded.body, "
                                         "data = excluded.data"))
        || !db_->remove.prepare(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"))
        || !db_->setCounter.prepare(QStringLiteral("INSERT INTO counters(name, value) VALUES(?, ?) "
                                                   "ON CONFLICT(name) DO UPDATE SET value = excluded.value")))
        fail(QStringLiteral("cannot prepare its statements"), db_->db.lastError().text());
}

ServiceStore::~ServiceStore()
{
    if (depth_ > 0) {
        // One end() must now commit whatever the nesting: from a depth of 3 it would only count
        // down to 2 and leave the transaction open.
        depth_ = 1;
        try {
            end();
        } catch (const ServiceStoreError &error) {
            qWarning("%s", error.what());
        }
    }
    const QString name = db_->name;
    db_->db.close();
    db_.reset(); // every handle on the connection is gone before it is removed
    QSqlDatabase::removeDatabase(name);
}

QString ServiceStore::pairId(const QString &first, const QString &second)
{
    // JSON quoting keeps the border between the texts: "a" and "bc" give ["a","bc"] while "ab" and
    // "c" give ["ab","c"], where plain joining would make both "abc".
    return qs(Json::array({utf8(first), utf8(second)}).dump());
}

void ServiceStore::fail(const QString &what, const QString &cause) const
{
    // Passing the three texts in one arg() call fills the places in a single pass, so a percent
    // sign in the path is not taken for a placeholder.
    throw ServiceStoreError(QStringLiteral("IM service store %1: %2 (%3)").arg(path_, what, cause));
}

void ServiceStore::refuse(StoreKind kind, const QString &id) const
{
    fail(QStringLiteral("cannot read a stored record"), storeKindName(kind) + QLatin1Char(' ') + id);
}

void ServiceStore::put(StoreKind kind, const QString &id, const Json &body, const QByteArray &data)
{
    // Joins the running batch; outside one it does nothing, and SQLite commits the statement by
    // itself.
    write();
    QSqlQuery &q = db_->put;
    q.bindValue(0, storeKindName(kind));
    q.bindValue(1, id);
    q.bindValue(2, qs(body.dump()));
    q.bindValue(3, data);
    if (!q.exec())
        fail(QStringLiteral("cannot write a record"), q.lastError().text());
}

// Deleting an id that is not stored succeeds and changes nothing.
void ServiceStore::remove(StoreKind kind, const QString &id)
{
    write();
    QSqlQuery &q = db_->remove;
    q.bindValue(0, storeKindName(kind));
    q.bindValue(1, id);
    if (!q.exec())
        fail(QStringLiteral("cannot delete a record"), q.lastError().text());
}

// Overwrites the old value without comparing, so it is the caller who keeps a counter from going
// back.
void ServiceStore::setCounter(StoreCounter counter, qint64 value)
{
    write();
    QSqlQuery &q = db_->setCounter;
    q.bindValue(0, storeCounterName(counter));
    q.bindValue(1, value);
    if (!q.exec())
        fail(QStringLiteral("cannot write a counter"), q.lastError().text());
}

std::vector<ServiceStore::Record> ServiceStore::load(StoreKind kind) const
{
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT id, body, data FROM records WHERE kind = ? ORDER BY seq")))
        fail(QStringLiteral("cannot read records"), q.lastError().text());
    q.bindValue(0, storeKindName(kind));
    if (!q.exec())
        fail(QStringLiteral("cannot read records"), q.lastError().text());
    std::vector<Record> out;
    while (q.next()) {
        Record record;
        record.id = q.value(0).toString();
        std::optional<Json> body = parseJsonIn(q.value(1).toString());
        // Throws out of the whole load, so a caller gets either all records of the kind or none.
        if (!body || !body->is_object())
            refuse(kind, record.id);
        record.body = std::move(*body);
        record.data = q.value(2).toByteArray();
        out.push_back(std::move(record));
    }
    // next() answers false both at the end and on a read error; only lastError() tells a complete
    // list from a cut one.
    if (q.lastError().isValid())
        fail(QStringLiteral("cannot read records"), q.lastError().text());
    return out;
}

std::optional<qint64> ServiceStore::counter(StoreCounter counter) const
{
    QSqlQuery q(db_->db);
    if (!q.prepare(QStringLiteral("SELECT value FROM counters WHERE name = ?")))
        fail(QStringLiteral("cannot read a counter"), q.lastError().text());
    q.bindValue(0, storeCounterName(counter));
    if (!q.exec())
        fail(QStringLiteral("cannot read a counter"), q.lastError().text());
    // A counter never written is no value, which differs from a stored 0.
    if (!q.next())
        return std::nullopt;
    bool ok = false;
    const qint64 value = q.value(0).toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("cannot read a counter"), storeCounterName(counter));
    return value;
}

// A batch opens its transaction with its first write, so that a request that only reads
// costs nothing.
void ServiceStore::begin() { ++depth_; }

void ServiceStore::write()
{
    // At depth 0 the write commits alone; with open_ set, the batch's transaction is already
    // running.
    if (depth_ == 0 || open_)
        return;
    if (!db_->db.transaction())
        fail(QStringLiteral("cannot begin a transaction"), db_->db.lastError().text());
    open_ = true;
}

void ServiceStore::end()
{
    // With two nested batches the inner end takes the depth from 2 to 1 and returns; the outer one
    // reaches 0 and commits, unless nothing was written.
    if (depth_ == 0 || --depth_ > 0 || !open_)
        return;
    // Cleared before the commit, so that after a failure the next batch starts a transaction of
    // its own.
    open_ = false;
    if (!db_->db.commit()) {
        // Copied before the rollback, which may replace the connection's last error.
        const QString cause = db_->db.lastError().text();
        db_->db.rollback();
        fail(QStringLiteral("cannot commit"), cause);
    }
}

ServiceStore::Batch::Batch(ServiceStore *store) : store_(store)
{
    if (store_)
        store_->begin();
}

// The moved-from batch is left with null, so begin() is matched by a single end().
ServiceStore::Batch::Batch(Batch &&other) noexcept : store_(std::exchange(other.store_, nullptr)) {}

ServiceStore::Batch::~Batch()
{
    if (!store_)
        return;
    // A destructor must not throw, so a failed commit is only logged here. Code that has to know
    // the outcome calls commit().
    try {
        store_->end();
    } catch (const ServiceStoreError &error) {
        qWarning("%s", error.what());
    }
}

void ServiceStore::Batch::commit()
{
    // The pointer is cleared before end() runs; if that throws, the destructor does not lower the
    // depth a second time.
    if (ServiceStore *store = std::exchange(store_, nullptr))
        store->end();
}

} // namespace orvane
