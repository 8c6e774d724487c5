#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvane {

// The main engine's one answerer of child requests. The live home fills it while it lives
// and empties it when it goes; a later filler is never emptied by an earlier one.
class DskChildHandlerSlot
{
public:
    using Handler = std::function<QCoro::Task<Json>(QString method, Json arguments)>;

    // A token for clear().
    quint64 fill(Handler handler);
    // Empties the slot only when it still holds the handler of that token.
    void clear(quint64 token);
    bool empty() const { return !handler_; }

    // Routes a request to the handler; a map with "ok": false when there is none or it fails.
    QCoro::Task<Json> dispatch(QString method, Json arguments);

private:
    Handler handler_;
    quint64 token_ = 0;
};

} // namespace orvane
