/*
 * Ties the shell's parts together: each part's changed() is passed on as the shell's own, so the
 * view needs one connection. New inputs go into the shared context, from which the parts read
 * them.
 */
#include "desktop/shell/dsk_shell_state.h"

namespace orvane {

DskDesktopShellState::DskDesktopShellState(DskDesktopShell inputs, DskShellDeps deps, QObject *parent)
    : QObject(parent), context_(std::move(inputs), std::move(deps)),
      list_(context_, search_, cards_, teamPanel_), teamPanel_(context_, list_), search_(context_, list_, cards_),
      cards_(context_, list_, search_, teamPanel_), window_(context_, list_, search_, cards_)
{
    connect(&list_, &DskShellList::changed, this, &DskDesktopShellState::changed);
    connect(&teamPanel_, &DskShellTeamPanel::changed, this, &DskDesktopShellState::changed);
    connect(&search_, &DskShellSearch::changed, this, &DskDesktopShellState::changed);
    connect(&cards_, &DskShellCards::changed, this, &DskDesktopShellState::changed);
    connect(&window_, &DskShellWindow::changed, this, &DskDesktopShellState::changed);
    list_.followFriendRequests();
}

DskDesktopShellState::~DskDesktopShellState()
{
    window_.stop();
}

void DskDesktopShellState::setInputs(DskDesktopShell inputs)
{
    // The context comes first because both follow-ups must see the new inputs; the view is told
    // last, once they have settled.
    context_.setInputs(std::move(inputs));
    list_.followFriendRequests();
    teamPanel_.followSelection();
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_dsk_shell_state.cpp"
