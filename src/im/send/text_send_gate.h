#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SensitiveLexicon;
class SensitiveRuntime;
struct PeerInfo;

// The longest text message, in UTF-16 code units, counted before and after trimming.
inline constexpr int kTextSendLimit = 5000;
inline const QString kTextSendOfflineText = QStringLiteral("当前无网络");
inline const QString kTextSendTooLongText = QStringLiteral("文本消息上限 5000 字符");

// Why a text may not leave, in the order the gate asks.
enum class TextSendRefusal {
    None,
    Held,         // offline mode, or the network link holds sending
    WriteBlocked, // the conversation does not take messages from this user (team lock, mute)
    Empty,        // nothing but blanks; refused without a notice
    TooLong,
    Sensitive,
};

struct TextSendGateInput
{
    QString text; // as typed, before trimming
    bool held = false;
    // The notice of a closed write gate; none when the user may write.
    std::optional<QString> writeBlocked;
    // The sensitive-word list in force; none lets every text pass (fail open).
    std::shared_ptr<const SensitiveLexicon> lexicon;
    // Told of every fail-open and every refusal; none tells nobody.
    SensitiveRuntime *runtime = nullptr;
};

struct TextSendVerdict
{
    TextSendRefusal refusal = TextSendRefusal::None;
    QString trimmed;
    QString notice; // what the user is shown; empty when nothing is shown

    bool passes() const { return refusal == TextSendRefusal::None; }
};

// The checks every road that sends a typed text runs before anything is staged or sent.
TextSendVerdict gateTextSend(const TextSendGateInput &input);

// The notice of a team whose lock keeps every member from writing; none for a person or an
// unlocked team.
std::optional<QString> teamLockWriteBlock(const PeerInfo &peer);

// The input with the process-wide sensitive-word runtime's list and counters.
TextSendGateInput withProcessSensitiveWords(TextSendGateInput input);

} // namespace orvane
