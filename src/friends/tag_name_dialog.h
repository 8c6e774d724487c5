#pragma once

#include "core/records/contact_tag.h"
#include "friends/tag_name_dialog_state.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

// The tag name dialog in the shared modal sheet over the window of `anchor`: the tag the
// submit produced, or none when it was cancelled or dismissed. The sheet stays open with the
// error after a blank name or a failed submit.
QCoro::Task<std::optional<ContactTag>> showContactTagNameDialog(QWidget *anchor, OvixTheme theme, QString title,
                                                                QString actionLabel, ContactTagSubmit submit,
                                                                QString initial = {});

// What a tag page's dialog submits: the page state's call while the state lives; once the page
// is gone a submit fails rather than reach a freed state.
QCoro::Task<ContactTag> contactTagPageGone();
template<typename State>
ContactTagSubmit contactTagSubmitTo(State *state, QCoro::Task<ContactTag> (State::*call)(QString name))
{
    return [held = QPointer<State>(state), call](QString name) {
        return held ? (held.data()->*call)(std::move(name)) : contactTagPageGone();
    };
}

} // namespace orvane
