/*
 * Keeps a length-limited name and runs its submit, with changed() telling the view to read the
 * state again. save() goes from a blank check through a busy phase to a returned tag or a stored
 * error. The state may be destroyed during the await, so what follows goes through a guarded
 * pointer.
 */
#include "friends/tag_name_dialog_state.h"

#include "friends/friend_failure_text.h"

#include <QPointer>

namespace orvane {

QString cutToCodePoints(const QString &text, int limit)
{
    // Counts code points, not UTF-16 units, so a surrogate pair is never split: 23 letters plus
    // two characters outside the BMP make 25 points, and a limit of 24 keeps the letters and the
    // first pair.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), limit);
}

TagNameDialogState::TagNameDialogState(ContactTagSubmit submit, QString initial, QObject *parent)
    : QObject(parent), submit_(std::move(submit)), text_(cutToCodePoints(initial, kMaxLength))
{
}

void TagNameDialogState::setText(const QString &text)
{
    const QString cut = cutToCodePoints(text, kMaxLength);
    if (cut == text_)
        return;
    text_ = cut;
    Q_EMIT changed();
}

QString TagNameDialogState::counter() const
{
    return QStringLiteral("%1/%2").arg(text_.toUcs4().size()).arg(kMaxLength);
}

QCoro::Task<std::optional<ContactTag>> TagNameDialogState::save()
{
    if (busy_ || !submit_)
        co_return std::nullopt;
    const QString name = text_.trimmed();
    if (name.isEmpty()) {
        error_ = kBlankName;
        Q_EMIT changed();
        co_return std::nullopt;
    }
    QPointer<TagNameDialogState> self(this);
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    // The frame keeps the action: the dialog may close while it runs.
    const ContactTagSubmit submit = submit_;
    std::optional<ContactTag> tag;
    std::exception_ptr failure;
    try {
        tag = co_await submit(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    // busy_ stays true on success, so a further save() on this state returns none.
    if (tag)
        co_return tag;
    self->busy_ = false;
    self->error_ = friendFailureText(failure, kSaveFailed);
    Q_EMIT self->changed();
    co_return std::nullopt;
}

} // namespace orvane

#include "moc_tag_name_dialog_state.cpp"
