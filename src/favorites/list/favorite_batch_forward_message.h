#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The result line of a batch forward: how many were sent and, when some failed, how many
// with up to three distinct reasons (blanks folded, each cut to 40 characters).
QString favoriteBatchForwardMessage(const QStringList &failures, int sent);

} // namespace orvane
