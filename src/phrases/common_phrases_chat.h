#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

class QWidget;

namespace orvane {

class ChatPageState;
class CommonPhraseStore;

inline const QString kCommonPhraseSendBusy = QStringLiteral("上一条消息正在发送，请稍候");

// The composer's "常用话术": the picker over the page's own account, the chosen phrase sent
// into the page's conversation (a text through the send road as a message of its own, a
// picture through the image send, compressed). Notices show on the page while it is there.
// `store`: the program's when none.
QCoro::Task<void> openCommonPhrasesForChat(QPointer<ChatPageState> page, QPointer<QWidget> anchor,
                                           std::shared_ptr<CommonPhraseStore> store = {});

} // namespace orvane
