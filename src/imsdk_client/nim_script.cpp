/*
 * Holds what a client is scripted to answer and counts its calls. The factories build one answer
 * each; take() hands out queued answers first, then the standing one, then none.
 */
#include "imsdk_client/nim_script.h"

namespace orvane {

NimScriptedAnswer NimScriptedAnswer::failure(int code, QString desc)
{
    NimScriptedAnswer answer;
    answer.code = code;
    answer.desc = std::move(desc);
    return answer;
}

NimScriptedAnswer NimScriptedAnswer::throwing(int code, QString desc)
{
    NimScriptedAnswer answer = failure(code, std::move(desc));
    answer.thrown = true;
    return answer;
}

NimScriptedAnswer NimScriptedAnswer::delayed(std::chrono::milliseconds delay)
{
    NimScriptedAnswer answer;
    answer.delay = delay;
    return answer;
}

NimScriptedAnswer NimScriptedAnswer::noAnswer()
{
    NimScriptedAnswer answer;
    answer.never = true;
    return answer;
}

void NimScript::add(NimOp op, const NimScriptedAnswer &answer, int times)
{
    // Zero or less queues nothing.
    for (int i = 0; i < times; ++i)
        queued_[op].push_back(answer);
}

void NimScript::always(NimOp op, const NimScriptedAnswer &answer) { always_[op] = answer; }

// Leaves the call count as it is, so calls() goes on counting across a clear.
void NimScript::clear(NimOp op)
{
    queued_.erase(op);
    always_.erase(op);
}

void NimScript::clearAll()
{
    queued_.clear();
    always_.clear();
}

std::optional<NimScriptedAnswer> NimScript::take(NimOp op)
{
    // Counted before the lookup, so calls without a scripted answer count too.
    ++calls_[op];
    auto queue = queued_.find(op);
    if (queue != queued_.end() && !queue->second.empty()) {
        // Copied out first, as pop_front destroys the element.
        NimScriptedAnswer answer = queue->second.front();
        queue->second.pop_front();
        return answer;
    }
    auto standing = always_.find(op);
    if (standing != always_.end())
        return standing->second;
    return std::nullopt;
}

int NimScript::calls(NimOp op) const
{
    // find() adds no entry; an operation not taken yet gives 0.
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
}

} // namespace orvane
