#pragma once

#include "search/search_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Timer;
class TimerSource;

// Runs one search for a trimmed, non-empty query.
using HiddenSearchRun = std::function<QCoro::Task<SearchSnapshot>(QString query)>;

// The hidden search face's state: the typed text, the 300 ms pause before a search starts,
// and the snapshot shown. Only the latest search may show its result, and only while the field
// still holds what it searched for; a search that fails shows the fallback snapshot.
class SearchHiddenState final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{300};

    SearchHiddenState(HiddenSearchRun run, TimerSource &timers, QObject *parent = nullptr);
    ~SearchHiddenState() override;

    // The field's text changed.
    void onChanged(const QString &text);
    // The keyboard's search action: searches at once.
    void submit(const QString &text);

    QString text() const { return text_; }
    QString query() const { return text_.trimmed(); }
    bool loading() const { return loading_; }
    const std::optional<SearchSnapshot> &snapshot() const { return snapshot_; }
    int runSeq() const { return runSeq_; }
    // Grows whenever the shown snapshot is replaced or dropped.
    quint64 snapshotVersion() const { return snapshotVersion_; }
    bool debouncing() const;

    // No hits, the cloud applicable and unavailable: "未找到相关内容" with "云端检索暂不可用".
    static SearchSnapshot fallbackSnapshot();

Q_SIGNALS:
    void changed();

private:
    void clear();
    QCoro::Task<void> run(QString query);

    HiddenSearchRun run_;
    std::unique_ptr<Timer> debounce_;
    QString text_;
    QString pending_;
    int runSeq_ = 0;
    quint64 snapshotVersion_ = 0;
    bool loading_ = false;
    std::optional<SearchSnapshot> snapshot_;
};

} // namespace orvane
