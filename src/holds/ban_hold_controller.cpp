#include "holds/ban_hold_controller.h"

#include <QPointer>

namespace orvane {

BanHoldController::BanHoldController(AccessHold hold, BanAppealCall appeal, QObject *parent)
    : QObject(parent), hold_(std::move(hold)), appeal_(std::move(appeal))
{
}

QString BanHoldController::doneText() const
{
    return QStringLiteral("申诉已提交（编号 ") + appealId_.value_or(QString()) + QStringLiteral("）。请等待管理员处理。");
}

QCoro::Task<void> BanHoldController::submit(QString note)
{
    if (submitting_ || appealId_)
        co_return;
    note = note.trimmed();
    if (note.isEmpty()) {
        error_ = kBanAppealEmptyText;
        Q_EMIT changed();
        co_return;
    }
    submitting_ = true;
    error_.reset();
    Q_EMIT changed();
    QPointer<BanHoldController> self(this);
    bool failed = false;
    QString id;
    // The frame keeps its own copy of the call: what it captured must outlive this controller.
    const BanAppealCall call = appeal_;
    try {
        id = co_await call(note);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return; // the page is gone: nobody to tell
    if (failed)
        error_ = kBanAppealFailedText;
    else
        appealId_ = id;
    submitting_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_ban_hold_controller.cpp"
