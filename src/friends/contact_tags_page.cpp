/*
 * Shows the user's contact tags as rows and rebuilds them whenever its ContactTagsState signals a
 * change. A tap starts one of two coroutines: openTag() pushes the tag's page and loads the list
 * again on return, and create() runs the name dialog, hands the new tag to the state and then goes
 * on through openTag(). The page may be destroyed while either waits, so both test a QPointer
 * before touching it again.
 */
#include "friends/contact_tags_page.h"

#include "friends/contact_tag_detail_page.h"
#include "friends/contact_tags_state.h"
#include "friends/friend_page_kit.h"
#include "friends/tag_name_dialog.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
ContactTagsPage::ContactTagsPage(FriendScreens screens, QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("contactTagsPage"));
    state_ = new ContactTagsState(screens_.client, screens_.session, this);
    setAppBar(new FriendPageBar(screens_.theme, QStringLiteral("分组标签"), QStringLiteral("tags-title")));
    body_ = new FriendPageStack(screens_.theme);
    setBody(body_);
    // Connected before load(), which signals its loading state before it first waits. The render()
    // in between shows the loading view, as the state starts out loading.
    connect(state_, &ContactTagsState::changed, this, [this] { render(); });
    render();
    state_->load();
}

ContactTagsPage::~ContactTagsPage() = default;

void ContactTagsPage::render()
{
    if (state_->loading()) {
        body_->showLoading();
        return;
    }
    body_->showList();
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    body_->list()->refill([this, &theme, &colours](QVBoxLayout *column) {
        column->addWidget(friendActionRow(theme, QStringLiteral("tags-create"), QStringLiteral("创建分组标签"),
                                          [this] { this->create(); }));
        // A failed load keeps the tags of the last good one, so the error box can stand above rows
        // that still work. The empty line appears only without an error, when the list is known to
        // be empty.
        if (const std::optional<QString> &error = state_->error()) {
            auto *box = new QWidget;
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(16, 16, 16, 8);
            lines->setSpacing(0);
            QLabel *text = friendLabel(theme, *error, 14, QColor::fromRgba(kFriendErrorColour), QStringLiteral("tags-error"));
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            lines->addWidget(text);
            lines->addSpacing(16);
            OvixButton *retry = friendTextButton(theme, QStringLiteral("重试"), QStringLiteral("tags-retry"));
            retry->setAction([this] { state_->load(); });
            lines->addWidget(retry, 0, Qt::AlignHCenter);
            column->addWidget(box);
        } else if (state_->tags().isEmpty()) {
            column->addWidget(friendEmptyLine(theme, QStringLiteral("还没有分组标签"), QStringLiteral("tags-empty")));
        }
        for (const ContactTag &tag : state_->tags()) {
            const QString id = QString::number(tag.id);
            auto *row = new FriendTapRow(theme, QStringLiteral("contactTag-") + id, 52);
            row->setAccessibleName(tag.name);
            QLabel *name = friendLabel(theme, tag.name, 15, colours.textPrimary);
            // Ignored width keeps a long name from widening the row; the label gets just the space
            // that the count and chevron leave.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->line()->addWidget(name, 1);
            row->line()->addWidget(friendLabel(theme, QString::number(tag.memberCount), 14, colours.textHint,
                                               QStringLiteral("contactTagCount-") + id));
            row->line()->addWidget(friendChevron(colours.textHint));
            // The tag is captured by value: a later load replaces the list this loop's reference
            // points into.
            row->setAction([this, tag] { openTag(tag); });
            column->addWidget(row);
        }
    });
}

QCoro::Task<void> ContactTagsPage::openTag(ContactTag tag)
{
    // Tag 0 is no tag: a reply without an id never becomes a page that would send it back.
    if (tag.id <= 0)
        co_return;
    QPointer<ContactTagsPage> self(this);
    auto *page = new ContactTagDetailPage(screens_, tag);
    co_await pushFriendPage(screens_, this, page, QStringLiteral("contactTagDetail"));
    if (self)
        self->state_->load();
}

QCoro::Task<void> ContactTagsPage::create()
{
    QPointer<ContactTagsPage> self(this);
    const std::optional<ContactTag> tag =
        co_await showContactTagNameDialog(this, screens_.theme, QStringLiteral("创建分组标签"), QStringLiteral("创建"),
                                          contactTagSubmitTo(state_, &ContactTagsState::create));
    // The order matters: a dialog without a result and a destroyed page both end here before the
    // state is touched. A tag that takeCreated() refuses is not opened either.
    if (!tag || !self || !self->state_->takeCreated(*tag))
        co_return;
    co_await self->openTag(*tag);
}

} // namespace orvane
