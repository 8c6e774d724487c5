/*
 * Opens or borrows one SQLite connection and runs prepared, bound statements on it, turning SQL
 * errors into a Failure. An owned connection is checked, configured and later removed here; a
 * shared one is just looked up by name and left as it was found. Transactions keep a nesting depth
 * in the DevDatabase, so callers can open one without knowing whether another is already running.
 * With a store attached, begin and commit go through the store's batches instead of the
 * connection.
 */
#include "devserver/server/dev_database.h"

#include "core/transport/errors.h"

#include <QSqlError>
#include <atomic>

namespace orvane {

namespace {

QString nextDevConnectionName()
{
    // Qt registers connections by name, and adding a second one under the same name would replace
    // the first. The counter gives names such as "orvane-devserver-1" and "orvane-devserver-2",
    // also when two threads construct at once.
    static std::atomic<quint64> next{1};
    return QStringLiteral("orvane-devserver-%1").arg(next++);
}

[[noreturn]] void devSqlFail(const QString &what, const QString &cause)
{
    throw Failure(QStringLiteral("development database: %1 (%2)").arg(what, cause));
}

} // namespace

DevDatabase::DevDatabase(const QString &path) : connection_(nextDevConnectionName())
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    try {
        if (!db_.isValid())
            devSqlFail(QStringLiteral("no SQLite driver"), QStringLiteral("install the Qt SQLite plugin"));
        db_.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
        if (!db_.open())
            devSqlFail(QStringLiteral("cannot open ") + path, db_.lastError().text());
        QSqlQuery q(db_);
        // A damaged or foreign file must stop the server now, not halfway through a request.
        if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
            devSqlFail(QStringLiteral("not a readable database: ") + path, q.lastError().text());
        q.finish();
        // An in-memory database cannot switch to write-ahead logging and keeps reporting "memory",
        // so the mode is checked for files alone.
        if (!path.isEmpty()
            && (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()
                || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0))
            devSqlFail(QStringLiteral("cannot use write-ahead logging"), q.lastError().text());
        q.finish();
        // SQLite keeps this setting per connection and not in the file, so it has to be set again
        // at each opening.
        if (!q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
            devSqlFail(QStringLiteral("cannot turn on foreign keys"), q.lastError().text());
    } catch (...) {
        // A constructor that throws gets no destructor call, so the cleanup is repeated here. The
        // query has already gone with the try block, and db_ is emptied before the name is
        // removed, because Qt warns about connections still in use.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

DevDatabase::DevDatabase(ShareConnection share) : connection_(share.name), owned_(false), store_(share.store)
{
    // The false argument stops Qt from opening a closed connection; one that is unknown or closed
    // is refused below.
    db_ = QSqlDatabase::database(connection_, false);
    if (!db_.isValid() || !db_.isOpen())
        devSqlFail(QStringLiteral("no open connection to share"), connection_);
}

DevDatabase::~DevDatabase()
{
    // With a store, the open work belongs to its batches, so no rollback is issued on the
    // connection from here.
    if (depth_ > 0 && !store_)
        db_.rollback();
    if (!owned_) {
        db_ = QSqlDatabase();
        return;
    }
    db_.close();
    db_ = QSqlDatabase(); // every handle on the connection is gone before it is removed
    QSqlDatabase::removeDatabase(connection_);
}

void DevDatabase::ensure(const QString &sql)
{
    QSqlQuery q(db_);
    if (!q.exec(sql))
        devSqlFail(QStringLiteral("cannot create the schema"), q.lastError().text());
}

void DevDatabase::ensureColumn(const QString &table, const QString &column, const QString &definition)
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        devSqlFail(QStringLiteral("cannot read the schema of ") + table, q.lastError().text());
    // Column 1 of a table_info row is the column's name. Finding it ends the call, which makes
    // repeated starts harmless.
    while (q.next()) {
        if (q.value(1).toString() == column)
            return;
    }
    q.finish();
    ensure(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + definition);
}

QSqlQuery DevDatabase::run(const QString &sql, std::initializer_list<QVariant> binds)
{
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        devSqlFail(QStringLiteral("cannot prepare a statement"), q.lastError().text());
    int i = 0;
    for (const QVariant &value : binds) {
        // A null QString is an empty text here; SQL NULL is bound as QVariant().
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            q.bindValue(i++, QStringLiteral(""));
        else
            q.bindValue(i++, value);
    }
    if (!q.exec())
        devSqlFail(QStringLiteral("cannot run a statement"), q.lastError().text());
    return q;
}

std::optional<QVariant> DevDatabase::scalar(const QString &sql, std::initializer_list<QVariant> binds)
{
    // No row gives nullopt, while a row holding SQL NULL gives a QVariant that is null; callers
    // can tell the two apart.
    QSqlQuery q = run(sql, binds);
    if (!q.next())
        return std::nullopt;
    return q.value(0);
}

// Transactions nest: the outermost one begins and ends the SQL transaction.
DevDatabase::Transaction::Transaction(DevDatabase &db) : db_(db)
{
    if (db_.store_) {
        // The store's batches nest with the IM service's own; its outermost one commits (also
        // when a route fails midway: the service's memory has already moved on).
        batch_.emplace(db_.store_->batch());
        db_.store_->holdTransaction();
        ++db_.depth_;
        open_ = true;
        return;
    }
    // Depth 0 means no transaction is running here. Two nested ones take it 0, 1, 2; the inner
    // commit brings it to 1 and sends nothing, the outer one brings it to 0 and commits.
    if (db_.depth_ == 0 && !db_.db_.transaction())
        devSqlFail(QStringLiteral("cannot begin a transaction"), db_.db_.lastError().text());
    ++db_.depth_;
    open_ = true;
}

DevDatabase::Transaction::~Transaction()
{
    if (!open_)
        return;
    if (batch_) {
        --db_.depth_;
        return; // the batch ends with this object
    }
    // An inner transaction dropped without commit() just lowers the depth; the SQL rollback is
    // left to the outermost.
    if (--db_.depth_ == 0)
        db_.db_.rollback();
}

void DevDatabase::Transaction::commit()
{
    if (!open_)
        return;
    // Cleared before anything can throw, so that the destructor does not lower the depth a second
    // time after a failed commit.
    open_ = false;
    if (batch_) {
        --db_.depth_;
        batch_->commit();
        return;
    }
    if (--db_.depth_ > 0)
        return;
    if (!db_.db_.commit()) {
        // Read before the rollback, which may overwrite the connection's last error.
        const QString cause = db_.db_.lastError().text();
        db_.db_.rollback();
        devSqlFail(QStringLiteral("cannot commit"), cause);
    }
}

} // namespace orvane
