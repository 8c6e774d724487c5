/*
 * Draws the signed-in user's profile and turns taps into edits. The data lives in a ProfileState
 * owned by the page: its changed signal runs render(), which builds the identity block and the
 * field rows again. A tap starts a coroutine that opens an editor or picker over the page, waits
 * for the answer and hands it to the state, whose signals bring the new values back to the screen.
 * The page can be destroyed during such a wait, so code that needs it afterwards tests a QPointer
 * first.
 */
#include "phone/profile/profile_page.h"

#include "chat/photos/photo_grid_options.h"
#include "chat/photos/photo_grid_page.h"
#include "friends/friend_page_kit.h"
#include "media/host_channel.h"
#include "media/pictures_folder/photo_library.h"
#include "phone/profile/profile_editors.h"
#include "phone/profile/profile_rules.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The value column of a row: right-aligned and cut with an ellipsis; text() keeps it whole.
class ProfileValueLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The text is cut while painting, so the ellipsis follows the width the layout has just given.
    // QLabel's own painting is not called, so the label's alignment setting has no effect here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
    }
    // A zero minimum width lets the layout squeeze the label below its text width. With QLabel's
    // own minimum, a long signature would widen the row instead of being cut.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

// A plain area that runs its action on a click inside it.
class ProfileTap final : public QWidget
{
public:
    ProfileTap(std::function<void()> action, QWidget *parent = nullptr) : QWidget(parent), action_(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt delivers the release to the widget that took the press even when the pointer has left
        // it, so the position is tested: dragging out before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
            action_();
    }

private:
    std::function<void()> action_;
};

// The recent-photos grid as a single-photo picker: the chosen photo's id.
QCoro::Task<std::optional<QString>> profileGridPick(QPointer<QWidget> from, std::shared_ptr<PhotoLibrary> photos,
                                                    OvixTheme theme, QString label)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return std::nullopt;
    PhotoGridOptions options;
    options.label = label;
    // Waits until the pushed page yields its result. A result that holds no list converts to an
    // empty QStringList and counts below as no choice.
    const QVariant picked = co_await stack->push(new PhotoGridPage(photos, options, theme), {QStringLiteral("photoGrid")});
    const QStringList ids = picked.toStringList();
    if (ids.isEmpty())
        co_return std::nullopt;
    co_return ids.first();
}

// The grid, then the native encoder.
QCoro::Task<std::optional<AvatarTiers>> profileGridAvatar(QPointer<QWidget> from, std::shared_ptr<PhotoLibrary> photos,
                                                          OvixTheme theme)
{
    // This lambda is no coroutine itself: it copies its captures into the parameters of
    // profileGridPick(), whose frame then owns them. The lambda object may go away while the grid
    // is open.
    PhotoGridPick openGrid = [from, photos, theme](QString label) {
        return profileGridPick(from, photos, theme, std::move(label));
    };
    co_return co_await pickAndEncodeAvatar(std::move(openGrid), media::desktopPhotoChannel());
}

// The host's own picker, asked over the page while it lives.
QCoro::Task<std::optional<AvatarTiers>> profileHostPicker(
    QPointer<QWidget> from, std::function<QCoro::Task<std::optional<AvatarTiers>>(QWidget *)> picker)
{
    // The page is tested right before its raw pointer is handed out. picker is a by-value
    // parameter and so lives in this frame until the wait ends; a picker written as a coroutine
    // lambda reads its captures from that object.
    if (!from)
        co_return std::nullopt;
    co_return co_await picker(from.data());
}

} // namespace

// stack_ and list_ must exist before render() uses them, and both signals are connected before
// load(), because a QCoro task runs at once up to its first suspension and could report before the
// call returns. The render() in between shows what the state starts with.
ProfilePage::ProfilePage(ProfilePageArgs args, const OvixTheme &theme, QWidget *parent)
    : OvixScaffold(theme, parent), args_(std::move(args)), theme_(theme)
{
    setObjectName(QStringLiteral("profilePageRoot"));
    setAppBar(new FriendPageBar(theme, QStringLiteral("个人信息")));
    state_ = new ProfileState(args_.inputs, this);

    stack_ = new QStackedWidget;
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("profileLoading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new OvixLoading(theme.colours(), OvixLoadingSize::large), 0, Qt::AlignHCenter);
    loadingColumn->addWidget(friendLabel(theme, QStringLiteral("加载中"), 14, theme.colours().textSecondary), 0,
                             Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    list_ = new FriendListBody;
    list_->setObjectName(QStringLiteral("profilePage"));
    // The loading view has to go in first, as render() selects it by index 0.
    stack_->addWidget(loading);
    stack_->addWidget(list_);
    setBody(stack_);

    connect(state_, &ProfileState::changed, this, [this] { render(); });
    connect(state_, &ProfileState::toast, this,
            [this](const QString &text, bool) { showOvixToast(this, text, theme_); });
    render();
    state_->load();
}

ProfilePage::~ProfilePage() = default;

// Runs on every changed signal, including each progress report of an upload, and builds the blocks
// anew. No member points at a row or label inside the list, so other code must go through the
// state and not hold such a widget across a change.
void ProfilePage::render()
{
    if (state_->loading()) {
        stack_->setCurrentIndex(0);
        return;
    }
    stack_->setCurrentWidget(list_);
    list_->refill([this](QVBoxLayout *column) {
        column->setContentsMargins(12, 12, 12, 16);
        column->setSpacing(12);
        column->addWidget(identityBlock());
        column->addWidget(fieldsBlock());
        // ProfileState::say() keeps a failure text as both status and error, and the identity
        // block already shows the error. The second test stops it from appearing twice.
        if (state_->statusLine() && !state_->errorLine()) {
            QLabel *status = friendLabel(theme_, *state_->statusLine(), 13, theme_.colours().textSecondary,
                                         QStringLiteral("profileStatus"));
            status->setAlignment(Qt::AlignCenter);
            status->setWordWrap(true);
            column->addWidget(status);
        }
    });
}

QWidget *ProfilePage::identityBlock()
{
    auto *block = new FriendBlock(theme_, QStringLiteral("profileIdentityBlock"));
    QVBoxLayout *column = block->column();
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(8);
    QPointer<ProfilePage> self(this);
    auto *tap = new ProfileTap([self] {
        if (self)
            self->pickAvatar();
    });
    tap->setObjectName(QStringLiteral("profileAvatar"));
    tap->setAccessibleName(QStringLiteral("点击更换头像"));
    auto *tapLine = new QHBoxLayout(tap);
    tapLine->setContentsMargins(0, 0, 0, 0);
    tapLine->addWidget(friendAvatar(theme_, 64, state_->displayName(), state_->avatarUrl(), args_.faces, 8));
    column->addWidget(tap, 0, Qt::AlignHCenter);

    const QString hint = state_->uploading() ? QStringLiteral("正在上传…") : QStringLiteral("点击更换头像");
    QLabel *hintLabel = friendLabel(theme_, hint, 13, theme_.colours().textSecondary, QStringLiteral("profileAvatarHint"));
    hintLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(hintLabel);
    if (state_->uploading()) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("profileUploadProgress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        // Indeterminate until the first report above nothing.
        if (state_->progress() > 0) {
            // QProgressBar counts in integers, so the fraction is spread over 1000 steps: 0.25
            // sets 250. The range 0 to 0 below makes Qt show a busy bar.
            bar->setRange(0, 1000);
            bar->setValue(int(state_->progress() * 1000));
        } else {
            bar->setRange(0, 0);
        }
        column->addWidget(bar);
    }
    if (state_->errorLine()) {
        QLabel *error = friendLabel(theme_, *state_->errorLine(), 13, theme_.colours().danger, QStringLiteral("profileError"));
        error->setAlignment(Qt::AlignCenter);
        error->setWordWrap(true);
        column->addWidget(error);
    }
    return block;
}

// The key names the row, and the value label gets the same key with "Value" added. An empty tap
// gives a line with neither chevron nor action, as for the account row.
QWidget *ProfilePage::row(const QString &label, const QString &key, const QString &value, std::function<void()> tap)
{
    auto *line = new FriendTapRow(theme_, key, 52);
    line->setAccessibleName(label);
    QHBoxLayout *layout = line->line();
    layout->setSpacing(12);
    QLabel *name = friendLabel(theme_, label, 15, theme_.colours().textPrimary);
    name->setFixedWidth(80);
    layout->addWidget(name);
    auto *shown = new ProfileValueLabel(value);
    shown->setObjectName(key + QStringLiteral("Value"));
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(theme_.font(OvixTextRole::bodyMedium));
    QPalette colours = shown->palette();
    // The placeholder is recognised by its text, so a value must come from profileBlank()
    // unchanged to get the hint colour. An empty gender or nationality has its own wording and
    // stays in the secondary colour.
    colours.setColor(QPalette::WindowText,
                     value == kProfileUnset ? theme_.colours().textHint : theme_.colours().textSecondary);
    shown->setPalette(colours);
    layout->addWidget(shown, 1);
    if (tap) {
        layout->addWidget(friendChevron(theme_.colours().textHint));
        line->setAction(std::move(tap));
    }
    return line;
}

// After a failed first load there may be no profile, and the rows still appear: text fields read
// "未设置", the gender "保密" and the nationality "🌐 其它". A missing account line drops its row instead.
QWidget *ProfilePage::fieldsBlock()
{
    auto *block = new FriendBlock(theme_, QStringLiteral("profileFieldsBlock"));
    const std::optional<ProfileInfo> &profile = state_->profile();
    const auto field = [&profile](std::optional<QString> ProfileInfo::*member) {
        return profile ? (*profile).*member : std::nullopt;
    };
    QPointer<ProfilePage> self(this);
    // Turns an editor method into a tap action. The returned task is dropped, and QCoro lets the
    // started coroutine run on without it. data() is needed because QPointer has no ->* operator.
    const auto run = [self](QCoro::Task<void> (ProfilePage::*editor)()) {
        return [self, editor] {
            if (self)
                (self.data()->*editor)();
        };
    };
    QVBoxLayout *column = block->column();
    column->addWidget(row(QStringLiteral("昵称"), QStringLiteral("profileNicknameRow"), profileBlank(field(&ProfileInfo::nickname)),
                          run(&ProfilePage::editNickname)));
    if (const std::optional<QString> account = state_->accountLine())
        column->addWidget(row(QStringLiteral("账号"), QStringLiteral("profileAccountRow"), *account, {}));
    column->addWidget(row(QStringLiteral("签名"), QStringLiteral("profileSignatureRow"),
                          profileBlank(field(&ProfileInfo::signature)), run(&ProfilePage::editSignature)));
    column->addWidget(row(QStringLiteral("性别"), QStringLiteral("profileGenderRow"),
                          profileGenderLabel(profile ? profile->gender : std::nullopt), run(&ProfilePage::pickGender)));
    column->addWidget(row(QStringLiteral("出生日期"), QStringLiteral("profileBirthdayRow"),
                          profileBlank(field(&ProfileInfo::birthday)), run(&ProfilePage::pickBirthday)));
    column->addWidget(row(QStringLiteral("国籍"), QStringLiteral("profileRegionRow"),
                          nationalityLabel(field(&ProfileInfo::region)), run(&ProfilePage::pickNationality)));
    column->addWidget(row(QStringLiteral("所在地区"), QStringLiteral("profileAreaRow"), profileBlank(field(&ProfileInfo::area)),
                          run(&ProfilePage::editArea)));
    return block;
}

// The other field editors follow the same steps: refuse when busy, open the editor, wait, then
// test the page before touching a member. Leaving without an answer gives nullopt and stops here;
// an empty text is still an answer and goes on to the state, which refuses it for a nickname.
QCoro::Task<void> ProfilePage::editNickname()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    const std::optional<ProfileInfo> &profile = state_->profile();
    // The name is copied out before the wait. A reload can replace the state's profile while the
    // editor is open, so the reference is not read afterwards.
    const QString current = profile ? profile->nickname.value_or(QString()) : QString();
    auto editing = profileEditText(this, theme_, QStringLiteral("昵称"), current, kProfileNicknameMax,
                                   QStringLiteral("profileNicknameField"), QStringLiteral("填写昵称"), 1);
    const std::optional<QString> text = co_await std::move(editing);
    if (!self || !text)
        co_return;
    co_await state_->submitNickname(*text);
}

QCoro::Task<void> ProfilePage::editSignature()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    const std::optional<ProfileInfo> &profile = state_->profile();
    const QString current = profile ? profile->signature.value_or(QString()) : QString();
    auto editing = profileEditText(this, theme_, QStringLiteral("签名"), current, kProfileSignatureMax,
                                   QStringLiteral("profileSignatureField"), QStringLiteral("填写个性签名"), 4);
    const std::optional<QString> text = co_await std::move(editing);
    if (!self || !text)
        co_return;
    co_await state_->submitSignature(*text);
}

QCoro::Task<void> ProfilePage::pickGender()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    // The second entry of a tile is the id that comes back as the answer, a digit for toInt()
    // below. profileGenderLabel() reads 1 and 2 back; 0 falls to its "保密" default.
    const QList<FriendChoice> tiles{
        {QStringLiteral("保密"), QStringLiteral("0"), QStringLiteral("profileGenderSecret"), std::nullopt, {}},
        {QStringLiteral("男"), QStringLiteral("1"), QStringLiteral("profileGenderMale"), std::nullopt, {}},
        {QStringLiteral("女"), QStringLiteral("2"), QStringLiteral("profileGenderFemale"), std::nullopt, {}},
    };
    auto choosing = friendChoose(this, theme_, QStringLiteral("性别"), tiles);
    const std::optional<QString> picked = co_await std::move(choosing);
    if (!self || !picked)
        co_return;
    ProfilePatch patch;
    patch.gender = picked->toInt();
    co_await state_->commit(std::move(patch));
}

QCoro::Task<void> ProfilePage::pickBirthday()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    // Read once, so the upper bound of the start date and the last day of the calendar agree even
    // if midnight passes between the two uses.
    const QDate today = args_.today ? args_.today() : QDate::currentDate();
    const std::optional<ProfileInfo> &profile = state_->profile();
    const QDate start = profileBirthdayStart(profile ? profile->birthday : std::nullopt, today);
    auto asking = profileAskBirthday(this, theme_, start, today);
    const std::optional<QDate> picked = co_await std::move(asking);
    if (!self || !picked)
        co_return;
    ProfilePatch patch;
    patch.birthday = profileYmd(*picked);
    co_await state_->commit(std::move(patch));
}

QCoro::Task<void> ProfilePage::pickNationality()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    // The "其它" choice has no value and gets an empty id. The test after the wait asks whether an
    // answer exists, not whether it is empty, so picking "其它" still reaches submitRegion().
    QList<FriendChoice> tiles;
    for (const Nation &nation : profileNations())
        tiles.append({nationTitle(nation), nation.value.value_or(QString()), nation.key, std::nullopt, {}});
    auto choosing = friendChoose(this, theme_, QStringLiteral("国籍"), tiles);
    const std::optional<QString> picked = co_await std::move(choosing);
    if (!self || !picked)
        co_return;
    co_await state_->submitRegion(*picked);
}

QCoro::Task<void> ProfilePage::editArea()
{
    if (state_->busy())
        co_return;
    QPointer<ProfilePage> self(this);
    const std::optional<ProfileInfo> &profile = state_->profile();
    auto asking = profileAskArea(this, theme_, profile ? profile->area.value_or(QString()) : QString());
    const std::optional<QString> text = co_await std::move(asking);
    if (!self || !text)
        co_return;
    co_await state_->submitArea(*text);
}

// The host's picker wins over the photo grid, and with neither the tap does nothing. The picker is
// packed into a function and not yet run: changeAvatar() calls it after clearing old messages, and
// handles cancelling and errors.
QCoro::Task<void> ProfilePage::pickAvatar()
{
    if (state_->busy())
        co_return;
    QPointer<QWidget> from(this);
    ProfileAvatarPicker pick;
    if (args_.pickAvatar) {
        pick = [from, picker = args_.pickAvatar]() { return profileHostPicker(from, picker); };
    } else if (args_.photos) {
        pick = [from, photos = args_.photos, theme = theme_]() { return profileGridAvatar(from, photos, theme); };
    } else {
        co_return;
    }
    co_await state_->changeAvatar(std::move(pick));
}

} // namespace orvane
