#pragma once

#include "core/records/ops_notice_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class RadarNoticeFeedbackApi;

// One operators' notice in full, and its mark as read.
class OpsNoticeDetailState final : public QObject
{
    Q_OBJECT
public:
    OpsNoticeDetailState(std::shared_ptr<RadarNoticeFeedbackApi> client, QString token, qint64 id,
                         QObject *parent = nullptr);

    qint64 id() const { return id_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<OpsNoticeDetail> &detail() const { return detail_; }

    // Loads the notice (again); an answer to an earlier load is dropped.
    void load();
    // The notice counts as read (in the process's ledger) once the user has had it on screen,
    // loaded or not.
    void markRead();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(int generation);

    std::shared_ptr<RadarNoticeFeedbackApi> client_;
    QString token_;
    qint64 id_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<OpsNoticeDetail> detail_;
    int generation_ = 0;
};

} // namespace orvane
