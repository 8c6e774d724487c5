/*
 * Builds the account tab of the phone layout: a header with avatar, name and account, and two
 * groups of rows that open other pages. render() creates the header and rows anew from args_,
 * profile_ and update_, so a change to profile_ or update_ becomes visible only through another
 * render(). profile_ is filled by a load started in the constructor and replaced by edits made on
 * the profile page, while update_ is looked up when the page is shown. Row actions hold a QPointer
 * to the page and test it before use. Pages constructed here go through push(), which hands them
 * to the enclosing PageStack.
 */
#include "phone/me/me_page.h"

#include "chat/composer/file_dialog_port.h"
#include "core/api/core_client.h"
#include "favorites/list/favorites_page.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"
#include "media/pictures/avatar_tiers.h"
#include "phone/me/me_rows.h"
#include "phone/profile/profile_page.h"
#include "phrases/common_phrases_page.h"
#include "qr/my_qr_page.h"
#include "stickers/my_stickers_page.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "update/hosts/open_update_page.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <chrono>

namespace orvane {
namespace {

// The header: a tap anywhere outside the QR button opens the profile.
class MeHeader final : public QWidget
{
public:
    MeHeader(const OvixTheme &theme, std::function<void()> tap) : theme_(theme), tap_(std::move(tap))
    {
        setObjectName(QStringLiteral("meProfileHeader"));
        setCursor(Qt::PointingHandCursor);
        // Auto-fill paints with the palette's Window role, so this switch and the palette colour
        // below work only together.
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, theme.colours().surface);
        setPalette(colours);
    }

protected:
    // Acts on release and checks the position, so a press that slides off the header before the
    // release opens nothing. Children that ignore the mouse pass their clicks up to here, while
    // the QR button consumes its own.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_)
            tap_();
    }

private:
    OvixTheme theme_;
    std::function<void()> tap_;
};

// A group of entries on the card colour; the rows between get dividers.
QWidget *meGroup(const OvixTheme &theme, const QString &key, const QList<MeNavRow *> &rows)
{
    auto *group = new QWidget;
    group->setObjectName(key);
    group->setAutoFillBackground(true);
    QPalette colours = group->palette();
    colours.setColor(QPalette::Window, theme.colours().surface);
    group->setPalette(colours);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each row except the last draws a line beneath itself: of three rows, 0 and 1 get one and
        // 2 does not, and a single row gets none.
        rows[i]->setDivider(i + 1 < rows.size());
        // The layout makes the group the parent of the row, so the rows are deleted together with
        // the group.
        column->addWidget(rows[i]);
    }
    return group;
}

} // namespace

QString meDisplayName(const std::optional<ProfileInfo> &profile, const SessionInfo &session)
{
    // A loaded profile wins even when the session has no account id; the id only chooses between
    // the two fallback texts.
    if (profile)
        return profile->displayName();
    return session.accid.isEmpty() ? QStringLiteral("未登录") : QStringLiteral("用户");
}

bool meHasUpdate(std::optional<UpdateHostPlatform> platform, bool holdsNewerManifest)
{
    // An unknown platform gives false, and so does a known one outside the three below, even when
    // a newer manifest is held.
    if (!platform || !holdsNewerManifest)
        return false;
    return *platform == UpdateHostPlatform::Android || *platform == UpdateHostPlatform::Windows
        || *platform == UpdateHostPlatform::Ios;
}

bool meHasUpdate(const UpdateController *controller)
{
    // update_ stays null until followUpdates() finds a controller, so rows built before that take
    // this path and read "关于".
    if (!controller)
        return false;
    // The controller applies only manifests newer than the running version.
    return meHasUpdate(controller->platform(), controller->manifest().has_value());
}

// The base class reads args.theme before args is moved into args_. theme_ must then copy from
// args_, not from the emptied parameter, which relies on args_ being declared before theme_ in the
// class.
MePage::MePage(MePageArgs args, QWidget *parent)
    : OvixScaffold(args.theme, parent), args_(std::move(args)), theme_(args_.theme)
{
    setObjectName(QStringLiteral("mePage"));
    list_ = new FriendListBody;
    list_->setObjectName(QStringLiteral("meList"));
    setBody(list_);
    // Drawing comes first so that the page has content with the fallback name while the profile
    // loads. The returned task is not awaited: the coroutine runs on by itself, and loadProfile()
    // therefore handles its own failures and the loss of the page.
    render();
    loadProfile();
}

MePage::~MePage() = default;

// An empty result makes header() leave the account label out; openQr() passes it on as it is.
std::optional<QString> MePage::accountLine() const { return selfAccountLine(args_.session.email); }

void MePage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    followUpdates();
}

void MePage::followUpdates()
{
    // The scope is reachable only once the page sits in its window.
    UpdateController *controller = UpdateScope::maybeOf(this);
    // Showing the page again with the same controller stops here, which avoids a second connection
    // to changed and a needless rebuild.
    if (controller == update_)
        return;
    // Drops every connection from the former controller to this page, so only the current one can
    // trigger a render.
    if (update_)
        disconnect(update_, nullptr, this, nullptr);
    // Must be set before render(), because secondGroup() reads update_ to choose the title of the
    // about row.
    update_ = controller;
    if (controller)
        connect(controller, &UpdateController::changed, this, [this] { render(); });
    render();
}

QCoro::Task<void> MePage::loadProfile()
{
    // The page may be destroyed while the request is pending. The QPointer reveals that, and the
    // local shared pointer keeps the client alive independently of args_, which goes away with the
    // page.
    QPointer<MePage> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    if (!client)
        co_return;
    try {
        auto loading = client->getProfile(args_.session.token);
        ProfileInfo loaded = co_await std::move(loading);
        // No member may be touched after the await until this check has passed.
        if (!self)
            co_return;
        profile_ = loaded;
        render();
        // Runs after render(), inside the try block, so an exception from the callback is
        // swallowed too and leaves the new header in place.
        rememberFace(loaded);
    } catch (...) {
        // The header keeps its fallback name and letter.
    }
}

void MePage::rememberFace(const ProfileInfo &profile)
{
    // Without an account id there is no saved entry to address. A missing avatar or nickname is
    // passed as an empty string, which the callback takes as "keep the stored value", so a profile
    // without a nickname does not blank the saved one.
    if (args_.session.accid.isEmpty() || !args_.rememberFace)
        return;
    args_.rememberFace(args_.session.accid, profile.avatarUrl.value_or(QString()), profile.nickname.value_or(QString()));
}

// Takes over the page: it goes to the stack, or is deleted at once when this widget sits in no
// stack. Callers must not use the pointer afterwards.
void MePage::push(QWidget *page, const QString &name)
{
    PageStack *stack = PageStack::of(this);
    if (!stack) {
        delete page;
        return;
    }
    stack->open(page, {name});
}

void MePage::openProfile()
{
    ProfilePageArgs profile;
    profile.inputs.client = args_.client;
    profile.inputs.session = args_.session;
    // May still be empty when the header is tapped before the load has finished or after it
    // failed.
    profile.inputs.initial = profile_;
    profile.inputs.uploader = args_.uploader;
    if (args_.nim)
        profile.inputs.profileEvents = &args_.nim->sdk().userService();
    QPointer<MePage> self(this);
    profile.inputs.onChanged = [self](ProfileInfo changed) {
        if (!self)
            return;
        // Has to precede the move below, which leaves changed without usable contents. render()
        // comes last so that it reads the new profile_.
        self->rememberFace(changed);
        self->profile_ = std::move(changed);
        self->render();
    };
    profile.photos = args_.photos;
    profile.faces = args_.faces;
    push(new ProfilePage(std::move(profile), theme_), QStringLiteral("profile"));
}

void MePage::openQr()
{
    FriendScreens screens;
    screens.client = args_.client;
    screens.session = args_.session;
    screens.theme = theme_;
    screens.faces = args_.faces;
    // Name and account line are computed at the moment of the tap, so before the profile has
    // loaded the card is given the fallback name.
    openMyQrPage(screens, this, displayName(), accountLine());
}

void MePage::render()
{
    // Values are read while the widgets are built, and none of the widgets is updated in place
    // later. Don't keep pointers to a row or label across renders.
    list_->refill([this](QVBoxLayout *column) {
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(10);
        column->addWidget(header());
        column->addWidget(firstGroup());
        column->addWidget(secondGroup());
    });
}

QWidget *MePage::header()
{
    QPointer<MePage> self(this);
    auto *head = new MeHeader(theme_, [self] {
        if (self)
            self->openProfile();
    });
    auto *line = new QHBoxLayout(head);
    line->setContentsMargins(16, 24, 12, 24);
    line->setSpacing(14);
    // Without a profile there is no address to convert. An address that is found is made absolute
    // through the client, and without a client it is used as it came.
    std::optional<QString> face = avatarUrlFor(profile_ ? profile_->avatarUrl : std::nullopt, AvatarSize::Hd);
    if (face && args_.client)
        face = args_.client->absoluteUrl(*face);
    line->addWidget(friendAvatar(theme_, 64, displayName(), face, args_.faces, 8));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // This stretch and the one after the labels centre the text vertically, whether or not the
    // account line is present.
    texts->addStretch(1);
    QLabel *name = friendLabel(theme_, displayName(), 20, theme_.colours().textPrimary, QStringLiteral("meDisplayName"));
    QFont font = name->font();
    font.setWeight(QFont::Medium);
    name->setFont(font);
    texts->addWidget(name);
    if (const std::optional<QString> account = accountLine())
        texts->addWidget(friendLabel(theme_, QStringLiteral("账号：") + *account, 13, theme_.colours().textSecondary,
                                     QStringLiteral("meAccountLine")));
    texts->addStretch(1);
    // The text column takes the spare width, which pushes the QR button and the chevron to the
    // right edge.
    line->addLayout(texts, 1);
    auto *qr = new MeQrButton(theme_);
    qr->setObjectName(QStringLiteral("meQrEntry"));
    connect(qr, &QAbstractButton::clicked, this, [this] { openQr(); });
    line->addWidget(qr);
    line->addWidget(friendChevron(theme_.colours().textHint));
    return head;
}

QWidget *MePage::firstGroup()
{
    QPointer<MePage> self(this);
    QList<MeNavRow *> rows;
    rows.append(new ComingSoonTile(theme_, [self] {
        if (!self)
            return;
        // The toast pointer may be null, so it is tested before the display time is set to four
        // seconds.
        if (QPointer<OvixToast> toast = showOvixToast(self, kMeComingSoon, self->theme_))
            toast->holdFor(std::chrono::seconds(4));
    }));
    rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::star), QStringLiteral("收藏"),
                             QStringLiteral("meItem-favorites"), [self] {
                                 if (!self)
                                     return;
                                 // Chat pictures favourited keep the IM storage's addresses.
                                 FavoritesPageSeams seams;
                                 if (self->args_.nim)
                                     seams.storage = &self->args_.nim->sdk().storageService();
                                 self->push(new FavoritesPage(self->args_.client, self->args_.session,
                                                              std::move(seams), self->theme_),
                                            QStringLiteral("favorites"));
                             }));
    // The callback is tested when the row is built and not again on a tap; that holds because
    // args_ is not changed after construction.
    if (args_.openMoments)
        rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::album), QStringLiteral("朋友圈"),
                                 QStringLiteral("meItem-moments"), [self] {
                                     if (self)
                                         self->args_.openMoments(self);
                                 }));
    rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::emoji), QStringLiteral("表情"),
                             QStringLiteral("meItem-emoji"), [self] {
                                 if (!self)
                                     return;
                                 MyStickersInputs inputs;
                                 inputs.client = self->args_.client;
                                 inputs.session = self->args_.session;
                                 inputs.uploader = self->args_.uploader;
                                 inputs.dialogs = std::make_shared<QtFileDialogPort>();
                                 self->push(new MyStickersPage(std::move(inputs), self->theme_),
                                            QStringLiteral("stickers"));
                             }));
    rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::chat), QStringLiteral("常用话术"),
                             QStringLiteral("meItem-phrases"), [self] {
                                 if (self)
                                     self->push(new CommonPhrasesPage(self->args_.session.accid, {}, self->theme_),
                                                QStringLiteral("phrases"));
                             }));
    return meGroup(theme_, QStringLiteral("meGroup-first"), rows);
}

QWidget *MePage::secondGroup()
{
    QPointer<MePage> self(this);
    QList<MeNavRow *> rows;
    // Both optional rows may be missing, but the about row is added in any case, so the group is
    // never empty.
    if (args_.openFeedback)
        rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::feedback), QStringLiteral("反馈建议"),
                                 QStringLiteral("meItem-feedback"), [self] {
                                     if (self)
                                         self->args_.openFeedback(self);
                                 }));
    if (args_.openSettings)
        rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::settings), QStringLiteral("设置"),
                                 QStringLiteral("meItem-settings"), [self] {
                                     if (self)
                                         self->args_.openSettings(self);
                                 }));
    // Only the title depends on the update state. The object name and the action stay the same, so
    // code that finds the row by "meItem-about" works with either title.
    const QString about = meHasUpdate(update_.data()) ? QStringLiteral("版本更新") : QStringLiteral("关于");
    rows.append(new MeNavRow(theme_, new OvixColorIcon(OvixColorGlyph::info), about, QStringLiteral("meItem-about"),
                             [self] {
                                 if (self)
                                     openUpdatePage(self);
                             }));
    return meGroup(theme_, QStringLiteral("meGroup-second"), rows);
}

QWidget *buildPhoneMePage(MePageArgs args, QWidget *parent) { return new MePage(std::move(args), parent); }

} // namespace orvane
