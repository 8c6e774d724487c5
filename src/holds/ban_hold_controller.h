#pragma once

#include "holds/access_hold.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// Sends the note, answers with the appeal id.
using BanAppealCall = std::function<QCoro::Task<QString>(QString note)>;

inline const QString kBanAppealEmptyText = QStringLiteral("请填写申诉说明。");
inline const QString kBanAppealFailedText = QStringLiteral("申诉没有提交成功，请稍后再试。");

// The ban page's rules: one appeal at a time, none after one was accepted.
class BanHoldController : public QObject
{
    Q_OBJECT
public:
    BanHoldController(AccessHold hold, BanAppealCall appeal, QObject *parent = nullptr);

    const AccessHold &hold() const { return hold_; }
    bool submitting() const { return submitting_; }
    const std::optional<QString> &appealId() const { return appealId_; }
    const std::optional<QString> &error() const { return error_; }
    // The text that replaces the form once the appeal was accepted.
    QString doneText() const;

    // Sends the note (trimmed) unless it is blank, one is in flight or one was accepted.
    QCoro::Task<void> submit(QString note);

Q_SIGNALS:
    void changed();

private:
    AccessHold hold_;
    BanAppealCall appeal_;
    bool submitting_ = false;
    std::optional<QString> appealId_;
    std::optional<QString> error_;
};

} // namespace orvane
