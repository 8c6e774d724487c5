#pragma once

#include "desktop/live/dsk_list_entry.h"
#include "desktop/shell/dsk_pane.h"

#include <QList>

namespace orvane {

// The sample conversations the shell lists without live boards; built on first use and kept,
// so every call returns the same rows.
const QList<DskListEntry> &dskPreviewMessages();

// The preview rows of a pane: the sample conversations for messages, one placeholder row for
// every other pane.
QList<DskListEntry> dskEntriesFor(DskPane pane);

} // namespace orvane
