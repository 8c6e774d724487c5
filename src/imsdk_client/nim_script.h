#pragma once

#include "imsdk_wire/nim_op.h"

#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

namespace orvane {

// A scripted answer for one call of an operation: a failure code (answered, or thrown as
// NimSdkException), a delay before the answer, or no answer at all. A scripted success code
// (0 or 200) lets the call run and answers with that code.
struct NimScriptedAnswer
{
    std::optional<int> code;
    QString desc;
    std::chrono::milliseconds delay{0};
    bool never = false;
    bool thrown = false;

    static NimScriptedAnswer failure(int code, QString desc = {});
    static NimScriptedAnswer throwing(int code, QString desc);
    static NimScriptedAnswer delayed(std::chrono::milliseconds delay);
    static NimScriptedAnswer noAnswer();
};

// The scripted answers of one client, per operation, and how often each operation was called.
class NimScript
{
public:
    // The next `times` calls answer so, after any answers queued before.
    void add(NimOp op, const NimScriptedAnswer &answer, int times = 1);
    // Every call answers so once the queue is empty, until cleared.
    void always(NimOp op, const NimScriptedAnswer &answer);
    void clear(NimOp op);
    void clearAll();

    // Counts the call and gives its scripted answer, if any.
    std::optional<NimScriptedAnswer> take(NimOp op);
    int calls(NimOp op) const;

private:
    std::map<NimOp, std::deque<NimScriptedAnswer>> queued_;
    std::map<NimOp, NimScriptedAnswer> always_;
    std::map<NimOp, int> calls_;
};

} // namespace orvane
