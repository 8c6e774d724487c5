#pragma once

#include "desktop/panes/teams/dsk_owner_send_draft.h"
#include "desktop/ports/dsk_port_records.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class NimUploader;

// What the owner-send form reaches beyond its members.
struct DskOwnerSendDeps
{
    DskOwnerSendCallback send;
    std::shared_ptr<NimUploader> uploader;
    // One picture from the native picker; none when the user chose nothing.
    std::function<QCoro::Task<std::optional<DskPickedFile>>()> pickImage;
    // The picked file's bytes; the file read at once when none.
    std::function<QCoro::Task<QByteArray>(QString path)> readBytes;
    const Clock *clock = nullptr; // the system clock when none
};

// The state and rules of the owner-send dialog: the member to speak as, text or picture,
// one submit at a time, the error of the last one.
class DskOwnerSendForm final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTextLimit = 5000;
    static inline const QString kNoTarget = QStringLiteral("请选择成员");
    static inline const QString kEmptyText = QStringLiteral("正文不能为空");
    static inline const QString kTextTooLong = QStringLiteral("文本消息上限 5000 字符");

    DskOwnerSendForm(QString selfAccid, QList<DskPerson> members, DskOwnerSendDeps deps, QObject *parent = nullptr);

    const QList<DskPerson> &members() const { return members_; }
    // "name（role label）", "成员" for a member without one.
    static QString memberLabel(const DskPerson &member);

    const QString &target() const { return target_; }
    void setTarget(const QString &accid);
    bool imageMode() const { return imageMode_; }
    void setImageMode(bool image);
    const QString &text() const { return text_; }
    void setText(const QString &text);
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    // Builds the draft (picking and uploading a picture in picture mode) and sends it; on
    // success emits sent() with the target's name. Ignored while busy.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    void sent(const QString &name);

private:
    void fail(const QString &text);
    QCoro::Task<std::optional<DskOwnerSendDraft>> imageDraft(QString target);

    QList<DskPerson> members_;
    DskOwnerSendDeps deps_;
    QString target_;
    bool imageMode_ = false;
    QString text_;
    bool busy_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
