#pragma once

#include "core/records/moment_records.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// The comment sheet of a feed card: a field ("写评论…", up to 500 characters) and "发送". It
// closes with the comment the server created, or none when closed without sending; a failed
// send keeps it open with the text and shows `formatError` of the failure.
QCoro::Task<std::optional<MomentCommentItem>> showMomentCommentSheet(
    QWidget *anchor, OvixTheme theme, std::function<QString(std::exception_ptr)> formatError,
    std::function<QCoro::Task<MomentCommentItem>(QString text)> submit);

} // namespace orvane
