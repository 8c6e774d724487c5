#include "desktop/panes/cards/dsk_person_card_state.h"

#include <QPointer>

namespace orvane {

DskPersonCardState::DskPersonCardState(QObject *parent) : QObject(parent) {}

bool DskPersonCardState::present(const DskPerson &person, DskPersonCardActions actions)
{
    actions_ = std::move(actions);
    if (given_ && *given_ == person)
        return false;
    ++generation_;
    given_ = person;
    person_ = person;
    switches_ = DskCardSwitches{};
    switches_.values[int(DskCardSwitch::pin)] = actions_.pinned;
    switches_.values[int(DskCardSwitch::mute)] = actions_.muted;
    if (actions_.resolve)
        resolve(person, generation_);
    return true;
}

QCoro::Task<void> DskPersonCardState::resolve(DskPerson person, int generation)
{
    auto call = actions_.resolve;
    QPointer<DskPersonCardState> self(this);
    std::optional<DskPerson> answer;
    try {
        auto asked = call(std::move(person));
        answer = co_await asked;
    } catch (...) {
        // The card keeps what it shows.
    }
    if (!answer || !self || self->generation_ != generation)
        co_return;
    self->person_ = std::move(*answer);
    Q_EMIT self->changed();
}

void DskPersonCardState::flip(DskCardSwitch which, bool on)
{
    switches_.values[int(which)] = on;
    if (which == DskCardSwitch::mute && actions_.mute)
        actions_.mute(on);
    Q_EMIT changed();
}

QCoro::Task<void> DskPersonCardState::editRemark(QString typed)
{
    const QString remark = typed.trimmed();
    if (!actions_.saveRemark) {
        person_.remark = remark;
        Q_EMIT changed();
        co_return;
    }
    auto save = actions_.saveRemark;
    const int generation = generation_;
    QPointer<DskPersonCardState> self(this);
    std::optional<QString> stored;
    try {
        auto saving = save(person_, remark);
        stored = co_await saving;
    } catch (...) {
    }
    if (!self || self->generation_ != generation)
        co_return;
    if (!stored) {
        Q_EMIT self->failed(kRemarkFailed);
        co_return;
    }
    self->person_.remark = *stored;
    Q_EMIT self->changed();
}

void DskPersonCardState::editTags(const QString &typed)
{
    person_.tags = typed.trimmed();
    Q_EMIT changed();
}

} // namespace orvane
