/*
 * Chooses the sheet for a recording that failed to start: a refusal gets the shared
 * microphone-denied prompt, and the other causes get a sheet built here from a key, a title and a
 * detail.
 */
#include "chat/pressvoice/pressvoice_start_prompt.h"

namespace orvane {

GoSettingsPromptUse pressvoiceStartPrompt(media::RecordStartFailure failure)
{
    const auto explained = [](const char *key, QString message, QString detail) {
        return GoSettingsPromptUse{false, QString::fromLatin1(key), std::move(message), QString(), std::move(detail),
                                   QStringLiteral("知道了")};
    };
    switch (failure) {
    case media::RecordStartFailure::refused:
        return micDeniedPrompt();
    case media::RecordStartFailure::noInputDevice:
        return explained("micMissing", QStringLiteral("没有找到麦克风"),
                         QStringLiteral("请连接麦克风，或在系统的声音设置中选择输入设备后再试"));
    case media::RecordStartFailure::audioSystemUnavailable:
        return explained("micNoAudioSystem", QStringLiteral("音频系统不可用"),
                         QStringLiteral("录音所需的音频组件无法加载，请确认本程序安装完整后再试"));
    case media::RecordStartFailure::other:
        // Leaves the switch rather than returning, so this cause and a value outside the
        // enumerators both end at the general sheet below.
        break;
    }
    return explained("micUnavailable", QStringLiteral("无法使用麦克风"), QStringLiteral("录音没有开始，请稍后再试"));
}

} // namespace orvane
