#pragma once

#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// What one read answered and which source answered it.
template<typename T>
struct DataSourceHit
{
    T value;
    OvixDataSource source = OvixDataSource::Auto;
};

// A source passed over within one fallback run (empty or failed).
struct DataSourceSkip
{
    OvixDataSource source = OvixDataSource::Auto;
};

// One diagnostic line of a fallback run, with the source and failure it speaks of (the
// failure is null for empty answers, hits and holds).
struct DataSourceNote
{
    QString line;
    std::optional<OvixDataSource> source;
    std::exception_ptr failure;
};
using DataSourceNoteSink = std::function<void(const DataSourceNote &)>;

// One reader per source; each starts a fresh read when called.
template<typename T>
struct DataSourceReaders
{
    std::function<QCoro::Task<T>()> local;
    std::function<QCoro::Task<T>()> nim;
    std::function<QCoro::Task<T>()> core;

    const std::function<QCoro::Task<T>()> &of(OvixDataSource source) const;
};

struct ReadFallbackOptions
{
    // Whether an empty answer moves on to the next source (never for an explicit source or
    // the last one).
    bool degradeOnEmpty = true;
    // Asked when the IM SDK is not ready and only the product server is left: true holds the
    // read with NimStartupPending instead.
    std::function<bool()> holdCoreOnNotReady;
};

// Reads from `source`, or with auto from local, then nim, then core, moving on when a source
// fails or (with degradeOnEmpty) answers empty. An explicit source and the last source answer
// whatever they answer, failures included. Every skip leaves a note, and so does a hit after
// a skip. Built for the three answers of the read model: conversation lists, message pages and
// unread totals.
template<typename T>
QCoro::Task<DataSourceHit<T>> readWithFallback(DataSourceNoteSink note, std::function<bool(const T &)> isEmpty,
                                               OvixDataSource source, DataSourceReaders<T> readers,
                                               ReadFallbackOptions options = {});

// A failure's text on one line, secrets masked, cut to 180 characters and "…".
QString clipFailure(const std::exception_ptr &failure);

} // namespace orvane
