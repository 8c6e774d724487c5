#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

class TimerSource;

// The picture of a custom sticker: only an https address with a host is fetched, else a state
// error "表情地址无效"; a download that fails or answers other than 200 is "表情下载失败".
QCoro::Task<QByteArray> fetchHttpsBytes(QString url, TimerSource *timers = nullptr);

} // namespace orvane
