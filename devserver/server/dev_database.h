#pragma once

#include "imsdk_service/service_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>

namespace orvane {

// The product's tables in SQLite (a file, or memory for tests). Every statement binds its
// values; nothing is ever spliced into SQL text.
class DevDatabase
{
public:
    // An empty path keeps everything in memory. Fails with a Failure when the file cannot be
    // opened or read.
    explicit DevDatabase(const QString &path);
    // Works on an open connection of another part of the program (by its connection name)
    // instead of opening its own: SQLite lets one connection write a file at a time, so the
    // product tables share the IM service store's connection and one request's writes to
    // both commit together.
    struct ShareConnection
    {
        QString name;
        // The store that owns the connection: transactions here are its batches, so that a
        // request's writes to both tables nest in one SQL transaction whichever opens first.
        ServiceStore *store = nullptr;
    };
    explicit DevDatabase(ShareConnection share);
    ~DevDatabase();
    DevDatabase(const DevDatabase &) = delete;
    DevDatabase &operator=(const DevDatabase &) = delete;

    // Runs a schema statement once at start ("CREATE TABLE IF NOT EXISTS ...").
    void ensure(const QString &sql);
    // Adds a column to a table made by an older server ("name TYPE ..." as `definition`);
    // table and definition are the program's own constants, never outside input.
    void ensureColumn(const QString &table, const QString &column, const QString &definition);
    // Runs a statement with positional "?" bindings; fails with a Failure on an SQL error.
    // A null QString binds as an empty text; bind QVariant() for SQL NULL.
    QSqlQuery run(const QString &sql, std::initializer_list<QVariant> binds = {});
    // The first column of the first row, if any.
    std::optional<QVariant> scalar(const QString &sql, std::initializer_list<QVariant> binds = {});
    // A transaction around one request: commit() keeps it, otherwise it rolls back.
    class Transaction
    {
    public:
        explicit Transaction(DevDatabase &db);
        ~Transaction();
        void commit();

    private:
        DevDatabase &db_;
        bool open_ = false;
        std::optional<ServiceStore::Batch> batch_; // shared connection only
    };

    bool inTransaction() const { return depth_ > 0; }

private:
    QString connection_;
    bool owned_ = true;
    ServiceStore *store_ = nullptr;
    int depth_ = 0;
    QSqlDatabase db_;
};

} // namespace orvane
