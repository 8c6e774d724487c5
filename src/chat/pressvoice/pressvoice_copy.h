/*
 * Holds the Chinese wording of hold-to-talk as default member values, so a caller can replace
 * single texts by assigning them, and formats the running hint from two counts of seconds.
 */
#pragma once

#include <QString>

namespace orvane {

// The user texts of hold-to-talk.
struct PressvoiceCopy
{
    QString hold = QStringLiteral("按住 说话");
    QString releaseToSend = QStringLiteral("松开 发送");
    QString cancel = QStringLiteral("取消");
    QString toText = QStringLiteral("转文字");
    QString slideToText = QStringLiteral("滑到这里 转文字");
    QString transcribing = QStringLiteral("转文字中…");
    QString tooShort = QStringLiteral("说话时间太短");
    // The 60 is fixed text, so a binding with another maxDuration needs another string here.
    QString limitReached = QStringLiteral("已达60秒");
    QString recordFailed = QStringLiteral("录音失败，请重试");
    QString transcribeFailed = QStringLiteral("转文字失败，语音已保留");
    QString transcribeTimedOut = QStringLiteral("转文字超时，语音已保留");
    QString kept = QStringLiteral("语音已保留");
    QString send = QStringLiteral("发送");
    QString discard = QStringLiteral("删除");

    // "录音中 7s/60s"
    QString recordingHint(int elapsedSeconds, int limitSeconds) const;
    bool operator==(const PressvoiceCopy &) const = default;
};

} // namespace orvane
