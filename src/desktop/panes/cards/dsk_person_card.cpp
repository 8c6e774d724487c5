/*
 * Shows one person as a card and lets the user act on them. DskPersonCardView draws what
 * DskPersonCardState holds, and fills its column anew whenever that state or the official account
 * identity changes. Edits of remark and tags run as coroutines that ask the user and hand the
 * answer to the state. The same view serves as a pane with a close callback, or as an overlay that
 * owns its state.
 */
#include "desktop/panes/cards/dsk_person_card.h"

#include "contacts/official_cs_identity.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/cards/dsk_person_card_host.h"
#include "desktop/panes/cards/dsk_person_card_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

QString dskPersonGender(const std::optional<int> &gender)
{
    // An empty optional equals neither number, so an unset gender, like any other value, gives an
    // empty string and render() adds no label.
    if (gender == 1)
        return QStringLiteral("♂");
    if (gender == 2)
        return QStringLiteral("♀");
    return {};
}

QString dskPersonUnset(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("未设置") : trimmed;
}

QLabel *dskPersonCentred(QLabel *label)
{
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// Runs detached from the click that started it, so it holds guarded pointers: the card and its
// state may both go while the user is typing.
QCoro::Task<void> dskPersonRemarkFlow(QPointer<QWidget> anchor, QPointer<DskPersonCardState> state)
{
    if (!anchor || !state)
        co_return;
    const QString shown = state->person().remark.value_or(QString()).trimmed();
    auto asked = showDskCardLine(anchor, QStringLiteral("备注名称"), shown);
    const std::optional<QString> typed = co_await asked;
    // Only a missing answer stops here; an empty line is an answer too and goes on to
    // editRemark().
    if (!typed || !state)
        co_return;
    auto saving = state->editRemark(*typed);
    co_await saving;
}

QCoro::Task<void> dskPersonTagsFlow(QPointer<QWidget> anchor, QPointer<DskPersonCardState> state)
{
    if (!anchor || !state)
        co_return;
    // With the server's tags the user chooses among them; without, the line stays on the card.
    if (state->actions().editTags) {
        auto choosing = state->chooseTags(anchor);
        co_await choosing;
        co_return;
    }
    auto asked = showDskCardLine(anchor, QStringLiteral("分组标签"), state->person().tags.trimmed());
    const std::optional<QString> typed = co_await asked;
    if (typed && state)
        state->editTags(*typed);
}

} // namespace

// The bar is built before onClose_ is set. Its lambda reads the member only when it runs, so it
// must not be called during construction.
DskPersonCardView::DskPersonCardView(DskPersonCardState *state, std::function<void()> onClose, QWidget *parent)
    : DskCardPage(dskCardBar(QStringLiteral("朋友信息"), QStringLiteral("dsk-card-back"),
                             QStringLiteral("dsk-card-title"),
                             [this] { dskDismissCard(this, onClose_); }),
                  parent),
      state_(state), onClose_(std::move(onClose))
{
    message_ = dskCardMessageButton();
    setFoot(message_);
    // Decided once, at construction: a message action the state gains later does not reach the
    // button, so present() has to come before the view.
    if (state_->actions().message)
        message_->setAction([this] { message(); });
    // With this as the context object, the connections end with the view and no late signal
    // renders a dead card.
    connect(state_, &DskPersonCardState::changed, this, [this] { render(); });
    connect(state_, &DskPersonCardState::failed, this, [this](const QString &text) { dskCardSnack(this, text); });
    connect(&OfficialCsIdentity::instance(), &OfficialCsIdentity::revisionChanged, this, [this] { render(); });
    render();
}

void DskPersonCardView::render()
{
    if (!state_)
        return;
    // A copy, so the name and picture replaced below for the official account do not write into
    // the state.
    DskPerson person = state_->person();
    if (OfficialCsIdentity::instance().matches(person.accid)) {
        // The service's own account is shown as the service, never by a name or picture it set.
        person.name = QStringLiteral("官方客服");
        person.avatarUrl = std::nullopt;
    }
    // The lambda holds person by reference, so refill() has to run it before render() returns.
    refill([this, &person](QVBoxLayout *column) {
        column->addSpacing(16);
        auto *face = new DskCardFace(person.name, person.accid.isEmpty() ? person.name : person.accid, 64);
        face->setPictureUrl(person.avatarUrl);
        face->setObjectName(QStringLiteral("dsk-person-card-avatar"));
        column->addWidget(face, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        auto *nameLine = new QHBoxLayout;
        nameLine->setSpacing(6);
        // Equal stretches on both sides keep the name and the gender sign centred as one group.
        nameLine->addStretch(1);
        nameLine->addWidget(dskCardLabel(person.name, QStringLiteral("dsk-person-name"), 17, kDskCardInk, true));
        const QString gender = dskPersonGender(person.gender);
        if (!gender.isEmpty())
            nameLine->addWidget(dskCardLabel(gender, QStringLiteral("dsk-person-gender"), 15,
                                             person.gender == 1 ? 0xFF3D7EFF : 0xFFFF5C8A));
        nameLine->addStretch(1);
        column->addLayout(nameLine);
        const QString account = person.account.value_or(QString()).trimmed();
        // A blank account leaves out its spacing as well as its label, so no gap stays behind; the
        // signature below follows the same rule.
        if (!account.isEmpty()) {
            column->addSpacing(6);
            column->addWidget(dskPersonCentred(dskCardLabel(QStringLiteral("账号：") + account,
                                                            QStringLiteral("dsk-person-account"), 13, kDskCardGrey)));
        }
        const QString sign = person.signature.value_or(QString()).trimmed();
        if (!sign.isEmpty()) {
            column->addSpacing(6);
            column->addWidget(
                dskPersonCentred(dskCardLabel(sign, QStringLiteral("dsk-person-sign"), 13, kDskCardGrey)));
        }
        column->addSpacing(16);
        column->addWidget(new DskCardRow(QStringLiteral("备注名称"), QStringLiteral("dsk-card-remark"),
                                         dskPersonUnset(person.remark.value_or(QString())),
                                         QStringLiteral("dsk-person-remark-value"), [this] { editRemark(); }));
        column->addWidget(new DskCardRow(QStringLiteral("分组标签"), QStringLiteral("dsk-card-tags"),
                                         dskPersonUnset(person.tags), QStringLiteral("dsk-person-tags-value"),
                                         [this] { editTags(); }));
        column->addWidget(new DskCardRow(QStringLiteral("把他推荐给朋友"), QStringLiteral("dsk-card-share"),
                                         std::nullopt, QString(), [this] { share(); }));
        // The settings act on the person's own conversation row: none, no settings.
        if (!person.hasSession || !state_->chat().shown())
            return;
        column->addSpacing(18);
        column->addWidget(dskCardLabel(QStringLiteral("聊天设置"), QStringLiteral("dsk-card-settings"), 12,
                                       kDskCardGrey, true));
        column->addSpacing(4);
        // The prefix is joined to each key, so the clear row becomes dsk-card-clear.
        addDskCardChatSettings(column, QStringLiteral("dsk-card-"), state_->chat(), [this] { clear(); });
    });
}

void DskPersonCardView::editRemark()
{
    dskPersonRemarkFlow(this, state_);
}

void DskPersonCardView::editTags()
{
    dskPersonTagsFlow(this, state_);
}

void DskPersonCardView::share()
{
    if (!state_)
        return;
    const DskPerson &person = state_->person();
    QString text = person.name;
    const QString account = person.account.value_or(QString()).trimmed();
    // The account goes on a second line under the name; a blank one leaves the name alone.
    if (!account.isEmpty())
        text += QStringLiteral("\n账号：") + account;
    showDskCardNotice(this, QStringLiteral("推荐（分享）名片"), text, QStringLiteral("dsk-card-share-sheet"));
}

void DskPersonCardView::clear()
{
    if (!state_)
        return;
    if (state_->actions().clearHistory) {
        // A copy keeps the callable alive through its own call, even if that call ends the card or
        // replaces the actions.
        auto clearHistory = state_->actions().clearHistory;
        clearHistory();
        return;
    }
    showDskCardNotice(this, QStringLiteral("清空聊天记录"), QStringLiteral("清空后，聊天记录将无法找回。"),
                      QStringLiteral("dsk-card-clear-ask"), QStringLiteral("清空聊天记录"));
}

void DskPersonCardView::message()
{
    if (!state_ || !state_->actions().message)
        return;
    // The card goes first; the action may open the conversation where the card was.
    auto send = state_->actions().message;
    // Dismissing may end this view, so from here on only the local copy of the action is used.
    dskDismissCard(this, onClose_);
    send();
}

DskPerson dskChatSenderPerson(const QString &accid, const QString &name, const std::optional<QString> &avatarUrl)
{
    DskPerson person;
    person.accid = accid.trimmed();
    // A blank name falls back to the trimmed accid: " u1 " with an empty name gives "u1" for both.
    // A name with any text is kept as it came, outer spaces included.
    person.name = name.trimmed().isEmpty() ? person.accid : name;
    person.avatarUrl = avatarUrl;
    // render() leaves the chat settings out without this mark; they still wait until the state has
    // a chat to show.
    person.hasSession = true;
    return person;
}

QWidget *dskPersonCardPane(DskPersonCardState *state, std::function<void()> onClose)
{
    auto *view = new DskPersonCardView(state, onClose);
    view->setObjectName(QStringLiteral("dsk-person-card"));
    // Moved only now, after the view took its own copy, so both the bar and the Escape key have
    // the callback.
    view->setOnEscape(std::move(onClose));
    return view;
}

QCoro::Task<void> showDskPersonCard(QWidget *anchor, DskPerson person, DskPersonCardActions actions)
{
    auto *state = new DskPersonCardState;
    // Filled before the view is built, because the view's constructor already renders the person
    // and checks for a message action.
    state->present(person, std::move(actions));
    auto *view = new DskPersonCardView(state, {});
    // The view becomes the owner, so the state lives exactly as long as the card that draws it.
    state->setParent(view);
    auto shown = showDskCardOverlay(anchor, view, QStringLiteral("dsk-person-card"));
    co_await shown;
}

} // namespace orvane
