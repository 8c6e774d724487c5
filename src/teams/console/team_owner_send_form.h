#pragma once

#include "core/records/team_profile.h"
#include "teams/console/team_image_pick.h"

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

// What the owner sends in a member's name: a text or one uploaded picture.
struct OwnerSendDraft
{
    QString targetAccid; // trimmed, never empty
    QString kind;        // "text" or "image"
    std::optional<QString> text;     // "text": trimmed, 1 to 5000 UTF-16 code units
    std::optional<QString> imageUrl; // "image": the uploaded picture
    std::optional<int> width;        // "image": as the upload measured it, when it could
    std::optional<int> height;

    bool operator==(const OwnerSendDraft &) const = default;
};

// "群主", "管理员", anything else "成员".
QString ownerSendRoleText(const QString &role);

struct TeamOwnerSendInputs
{
    QList<TeamMemberInfo> members; // in the team's order, never empty
    QString selfAccid;
    std::function<QString(const TeamMemberInfo &)> label;
    std::function<QCoro::Task<void>(OwnerSendDraft draft)> send;
    std::shared_ptr<NimUploader> uploader;
    TeamImagePick pickImage;
    // The picked file's bytes; readTeamPickedBytes when none.
    std::function<QCoro::Task<QByteArray>(PickedLocalFile file)> readBytes;
    const Clock *clock = nullptr; // the system clock when none
};

// The owner-send dialog's state: the member to speak as, text or picture, one submit at a
// time and the error of the last one. The text is not passed through the sensitive-word
// filter here: the server checks what the owner sends.
class TeamOwnerSendForm final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTextLimit = 5000;

    explicit TeamOwnerSendForm(TeamOwnerSendInputs inputs, QObject *parent = nullptr);

    const QList<TeamMemberInfo> &members() const { return inputs_.members; }
    // "name（role）".
    QString memberChoiceText(const TeamMemberInfo &member) const;
    const QString &target() const { return target_; }
    void setTarget(const QString &accid);
    bool imageMode() const { return imageMode_; }
    void setImageMode(bool image);
    const QString &text() const { return text_; }
    void setText(const QString &text);
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    // Checks, picks and uploads (picture mode) and sends; emits sent() with the member's name
    // when it went. Ignored while busy.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    void sent(const QString &name);

private:
    void fail(const QString &text);
    QCoro::Task<std::optional<OwnerSendDraft>> imageDraft(QString target);

    TeamOwnerSendInputs inputs_;
    QString target_;
    bool imageMode_ = false;
    QString text_;
    bool busy_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
