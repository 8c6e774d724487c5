/*
 * Drives one send made in a team member's name, either a trimmed text or one uploaded picture.
 * submit() marks the form busy, builds a draft from the text or through imageDraft(), and passes
 * it to the injected send function. Failures end in fail(), which frees the form and stores the
 * text to show; success ends in sent(). The form can be destroyed while a task is suspended, so a
 * QPointer is checked before members are touched again.
 */
#include "teams/console/team_owner_send_form.h"

#include "core/base/time_source.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/send/nim_uploader.h"
#include "teams/console/team_console_rules.h"

#include <QPointer>

namespace orvane {

QString ownerSendRoleText(const QString &role)
{
    if (role == QLatin1String("owner"))
        return QStringLiteral("群主");
    if (role == QLatin1String("manager"))
        return QStringLiteral("管理员");
    return QStringLiteral("成员");
}

TeamOwnerSendForm::TeamOwnerSendForm(TeamOwnerSendInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
    // The user's own account is the default target when it is in the list, otherwise the first
    // member; with an empty list the target stays empty and submit() refuses it.
    const QString self = inputs_.selfAccid.trimmed();
    for (const TeamMemberInfo &member : std::as_const(inputs_.members))
        if (!self.isEmpty() && member.accid == self)
            target_ = self;
    if (target_.isEmpty() && !inputs_.members.isEmpty())
        target_ = inputs_.members.first().accid;
}

QString TeamOwnerSendForm::memberChoiceText(const TeamMemberInfo &member) const
{
    const QString name = inputs_.label ? inputs_.label(member) : member.accid;
    return name + QStringLiteral("（") + ownerSendRoleText(member.role) + QStringLiteral("）");
}

void TeamOwnerSendForm::setTarget(const QString &accid)
{
    if (busy_ || accid == target_)
        return;
    target_ = accid;
    Q_EMIT changed();
}

void TeamOwnerSendForm::setImageMode(bool image)
{
    if (busy_ || image == imageMode_)
        return;
    imageMode_ = image;
    Q_EMIT changed();
}

void TeamOwnerSendForm::setText(const QString &text)
{
    // No changed() here, unlike the other setters. Typing during a send is harmless, since
    // submit() copies the text into the draft before it first suspends.
    text_ = text;
}

void TeamOwnerSendForm::fail(const QString &text)
{
    // busy_ drops before changed() so that listeners see a form that can submit again.
    busy_ = false;
    error_ = text;
    Q_EMIT changed();
}

QCoro::Task<std::optional<OwnerSendDraft>> TeamOwnerSendForm::imageDraft(QString target)
{
    QPointer<TeamOwnerSendForm> self(this);
    std::optional<PickedLocalFile> picked;
    if (inputs_.pickImage) {
        auto pick = inputs_.pickImage(kTeamImageAccept);
        picked = co_await std::move(pick);
    }
    if (!self)
        co_return std::nullopt;
    // Both this exit and fail() clear busy_ themselves, because submit() returns at once on an
    // empty draft.
    if (!picked) {
        // Leaving the picker is no failure.
        busy_ = false;
        Q_EMIT changed();
        co_return std::nullopt;
    }
    // Name and size are checked before reading, so a refused picture is neither loaded nor
    // uploaded.
    if (const std::optional<QString> problem = teamImageProblem(picked->name, picked->size)) {
        fail(*problem);
        co_return std::nullopt;
    }
    auto read = inputs_.readBytes ? inputs_.readBytes(*picked) : readTeamPickedBytes(*picked);
    QByteArray bytes = co_await std::move(read);
    if (!self)
        co_return std::nullopt;
    if (bytes.isEmpty()) {
        fail(kTeamImageEmpty);
        co_return std::nullopt;
    }
    const std::shared_ptr<NimUploader> uploader = inputs_.uploader;
    if (!uploader)
        throw StateError(QStringLiteral("上传不可用"));
    const Clock &clock = inputs_.clock ? *inputs_.clock : systemClock();
    // The microsecond time sets repeated sends to one member apart: target u7 at 1500 gives
    // "owner-send-u7-1500".
    const QString key = QStringLiteral("owner-send-%1-%2").arg(target, QString::number(clock.nowMicros()));
    auto upload = uploader->upload(std::move(bytes), picked->name, true, key);
    const NimUploadMeta meta = co_await std::move(upload);
    // From here on only locals are used, so the form may already be gone; submit() checks that
    // next.
    OwnerSendDraft draft;
    draft.targetAccid = target;
    draft.kind = QStringLiteral("image");
    draft.imageUrl = meta.url;
    draft.width = meta.width;
    draft.height = meta.height;
    co_return draft;
}

QCoro::Task<void> TeamOwnerSendForm::submit()
{
    if (busy_)
        co_return;
    const QString target = target_.trimmed();
    if (target.isEmpty()) {
        error_ = QStringLiteral("请选择成员");
        Q_EMIT changed();
        co_return;
    }
    QPointer<TeamOwnerSendForm> self(this);
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        std::optional<OwnerSendDraft> draft;
        if (imageMode_) {
            draft = co_await imageDraft(target);
        } else {
            const QString text = text_.trimmed();
            if (text.isEmpty()) {
                fail(QStringLiteral("正文不能为空"));
            } else if (text.size() > kTextLimit) {
                fail(QStringLiteral("文本消息上限 5000 字符"));
            } else {
                draft = OwnerSendDraft{target, QStringLiteral("text"), text, std::nullopt, std::nullopt, std::nullopt};
            }
        }
        if (!self || !draft)
            co_return;
        if (!inputs_.send)
            throw StateError(QStringLiteral("暂时不能代发"));
        auto sending = inputs_.send(*draft);
        co_await std::move(sending);
    } catch (...) {
        // Kept for later so that the liveness check comes before fail() touches the form.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(presentError(failure));
        co_return;
    }
    busy_ = false;
    // Falls back to the account id when the target is not among the members.
    QString name = target;
    for (const TeamMemberInfo &member : std::as_const(inputs_.members))
        if (member.accid == target)
            name = inputs_.label ? inputs_.label(member) : member.accid;
    Q_EMIT changed();
    Q_EMIT sent(name);
}

} // namespace orvane

#include "moc_team_owner_send_form.cpp"
