/*
 * Holds the owner-send dialog's state and carries out the send. submit() sets busy_, makes a draft
 * from the text or through imageDraft(), hands it to deps_.send and ends by clearing busy_, with
 * either an error or sent(). While busy_ is set, target and mode cannot change. The dialog may be
 * closed during a wait, so a guarded pointer is checked after each co_await before members are
 * touched again.
 */
#include "desktop/panes/teams/dsk_owner_send_form.h"

#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "desktop/panes/teams/dsk_team_image_check.h"
#include "im/send/nim_uploader.h"

#include <QFile>
#include <QPointer>
#include <exception>
#include <utility>

namespace orvane {
namespace {

// A file that cannot be opened gives empty bytes, which imageDraft() reports as an empty picture.
QCoro::Task<QByteArray> dskOwnerSendReadFile(QString path)
{
    // At most 5 MiB, checked before: read at once.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return QByteArray();
    co_return file.readAll();
}

} // namespace

// Starts on the user's own entry if it is among the members, otherwise on the first one. With no
// members the target stays empty, and submit() answers with kNoTarget.
DskOwnerSendForm::DskOwnerSendForm(QString selfAccid, QList<DskPerson> members, DskOwnerSendDeps deps,
                                   QObject *parent)
    : QObject(parent), members_(std::move(members)), deps_(std::move(deps))
{
    const QString self = selfAccid.trimmed();
    for (const DskPerson &member : std::as_const(members_))
        if (!self.isEmpty() && member.accid == self)
            target_ = self;
    if (target_.isEmpty() && !members_.isEmpty())
        target_ = members_.first().accid;
}

// An empty role label counts as none.
QString DskOwnerSendForm::memberLabel(const DskPerson &member)
{
    const QString role = member.roleLabel.value_or(QString());
    return member.name + QStringLiteral("（") + (role.isEmpty() ? QStringLiteral("成员") : role) + QStringLiteral("）");
}

void DskOwnerSendForm::setTarget(const QString &accid)
{
    if (busy_ || target_ == accid)
        return;
    target_ = accid;
    Q_EMIT changed();
}

void DskOwnerSendForm::setImageMode(bool image)
{
    if (busy_ || imageMode_ == image)
        return;
    imageMode_ = image;
    Q_EMIT changed();
}

void DskOwnerSendForm::setText(const QString &text)
{
    text_ = text; // kept across mode switches
}

// Ends a submit with an error. Clearing busy_ before changed() lets the view enable its controls
// in the same pass.
void DskOwnerSendForm::fail(const QString &text)
{
    busy_ = false;
    error_ = text;
    Q_EMIT changed();
}

// None means the attempt is already settled: busy_ has been cleared, with an error where there was
// one, or the form is gone. Exceptions are left to submit().
QCoro::Task<std::optional<DskOwnerSendDraft>> DskOwnerSendForm::imageDraft(QString target)
{
    QPointer<DskOwnerSendForm> self(this);
    std::optional<DskPickedFile> picked;
    if (deps_.pickImage) {
        QCoro::Task<std::optional<DskPickedFile>> pick = deps_.pickImage();
        picked = co_await std::move(pick);
    }
    if (!self)
        co_return std::nullopt;
    if (!picked) {
        busy_ = false; // leaving the picker is no failure
        Q_EMIT changed();
        co_return std::nullopt;
    }
    // Checked by name and size before reading, so an unsuitable file is not loaded into memory.
    if (const std::optional<QString> problem = dskTeamImageProblem(picked->name, picked->size)) {
        fail(*problem);
        co_return std::nullopt;
    }
    QCoro::Task<QByteArray> read = deps_.readBytes ? deps_.readBytes(picked->path) : dskOwnerSendReadFile(picked->path);
    QByteArray bytes = co_await std::move(read);
    if (!self)
        co_return std::nullopt;
    if (bytes.isEmpty()) {
        fail(kDskTeamImageEmpty);
        co_return std::nullopt;
    }
    const Clock &clock = deps_.clock ? *deps_.clock : systemClock();
    // The time keeps keys of repeated uploads apart: target u7 at 1500 microseconds gives
    // dsk-owner-send-u7-1500.
    const QString key = QStringLiteral("dsk-owner-send-%1-%2").arg(target, QString::number(clock.nowMicros()));
    const std::shared_ptr<NimUploader> uploader = deps_.uploader;
    if (!uploader)
        throw StateError(QStringLiteral("上传不可用"));
    QCoro::Task<NimUploadMeta> upload = uploader->upload(std::move(bytes), picked->name, true, key);
    const NimUploadMeta meta = co_await std::move(upload);
    DskOwnerSendDraft draft;
    draft.targetAccid = target;
    draft.kind = QStringLiteral("image");
    draft.imageUrl = meta.url;
    draft.width = meta.width;
    draft.height = meta.height;
    co_return draft;
}

QCoro::Task<void> DskOwnerSendForm::submit()
{
    if (busy_)
        co_return;
    const QString target = target_.trimmed();
    if (target.isEmpty()) {
        fail(kNoTarget);
        co_return;
    }
    // Set before the first wait, so a second click returns at the top.
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    QPointer<DskOwnerSendForm> self(this);
    // The exception is carried out of the catch block, so that the form's survival is checked
    // before the error is shown.
    std::exception_ptr failure;
    try {
        std::optional<DskOwnerSendDraft> draft;
        if (imageMode_) {
            QCoro::Task<std::optional<DskOwnerSendDraft>> made = imageDraft(target);
            draft = co_await std::move(made);
        } else {
            const QString text = text_.trimmed();
            // The limit applies to the trimmed text: 5000 characters pass, 5001 fail.
            if (text.isEmpty())
                fail(kEmptyText);
            else if (text.size() > kTextLimit)
                fail(kTextTooLong);
            else
                draft = DskOwnerSendDraft{target, QStringLiteral("text"), text, std::nullopt, std::nullopt,
                                          std::nullopt};
        }
        // Without a draft, fail() or imageDraft() has already cleared busy_, so there is nothing
        // left to do.
        if (!draft || !self)
            co_return;
        QCoro::Task<void> send = deps_.send(*draft);
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(presentError(failure));
        co_return;
    }
    QString name;
    for (const DskPerson &member : std::as_const(members_))
        if (member.accid == target) {
            name = member.name;
            break;
        }
    // The form is idle again before sent() goes out, and nothing touches it afterwards, because
    // the receiver closes the dialog.
    busy_ = false;
    Q_EMIT changed();
    Q_EMIT sent(name);
}

} // namespace orvane

#include "moc_dsk_owner_send_form.cpp"
