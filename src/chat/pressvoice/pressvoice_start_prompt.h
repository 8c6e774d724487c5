#pragma once

#include "media/av/record_start_failure.h"
#include "ui/kit/go_settings_prompt.h"

namespace orvane {

// What the chat page says when hold-to-talk could not start recording: each cause its own
// sheet. Only a refusal by the system can be mended in the settings, so only it may offer
// "去设置"; the others close with "知道了".
GoSettingsPromptUse pressvoiceStartPrompt(media::RecordStartFailure failure);

} // namespace orvane
