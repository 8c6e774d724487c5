#pragma once

#include "core/base/time_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace orvane::media {

inline constexpr std::chrono::seconds kChatHttpBudget{45};
inline constexpr std::chrono::seconds kChatHttpConnectLimit{10};

// (bytes received so far, announced total or none)
using ChatChunkCallback = std::function<void(qint64, std::optional<qint64>)>;
// A fraction in 0..1, or none while the total is not known.
using ChatProgress = std::function<void(std::optional<double>)>;

// GETs a chat file or picture on a client of its own, closed by force at the end, within
// 45 s. Fails with ChatFileDownloadException carrying the user text: a status outside 2xx
// "下载失败（<status>），请重试", time-out "网络超时，请重试", TLS "安全连接失败，请重试",
// socket "网络不可用，请重试", anything else (an empty body too) "下载失败，请重试".
QCoro::Task<QByteArray> httpGetChatBytes(QString url, ChatChunkCallback onChunk, TimerSource *timers = nullptr);

// Turns received/total into the fraction the progress callbacks take.
std::optional<double> chatProgressFraction(qint64 received, std::optional<qint64> total);
// httpGetChatBytes reporting its progress as a fraction.
QCoro::Task<QByteArray> httpGetChatBytesWithProgress(QString url, ChatProgress onProgress, TimerSource *timers);

bool isHttpUrl(const QString &text);

} // namespace orvane::media
