#pragma once

#include <QList>
#include <QString>

namespace orvane {

// The panes of the desktop shell, in rail order.
enum class DskPane { messages, contacts, favorites, settings, me };

// All panes in rail order.
const QList<DskPane> &dskPanes();
// "DskPane.messages", …
QString dskPaneName(DskPane pane);
// The rail button's label, also the list column's title: "聊天", "通讯录", "社交", "设置", "我凡".
QString dskPaneLabel(DskPane pane);

} // namespace orvane
