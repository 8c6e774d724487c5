/*
 * Draws the home column from DskMeHomeState and rebuilds the whole column each time the state
 * emits changed(), so no label is updated in place. A tap on the avatar goes to the state's
 * changeAvatar(), whose signals come straight back to render(). The tapped button can therefore be
 * replaced while its own click is still being handled, which is why old bodies are parked and not
 * deleted on the spot.
 */
#include "desktop/panes/me/dsk_me_home.h"

#include "ui/kit/avatar.h"
#include "ui/theme/app_colors.h"
#include "desktop/panes/me/dsk_me_home_state.h"
#include "desktop/panes/me/dsk_settings_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The avatar as a round button; while the change runs it ignores taps.
class DskMeAvatarButton final : public QAbstractButton {
public:
    DskMeAvatarButton(QWidget *face, std::function<void()> action) : action_(std::move(action))
    {
        setObjectName(QStringLiteral("dsk-me-avatar"));
        setToolTip(QStringLiteral("点头像更换"));
        setAccessibleName(QStringLiteral("点头像更换"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(face->size());
        face->setParent(this);
        // Mouse events pass through the face, so the button around it gets the clicks.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (action_)
                action_();
        });
    }

protected:
    // Paints nothing itself; the face, a child of the same size, is all that shows.
    void paintEvent(QPaintEvent *) override { }

private:
    std::function<void()> action_;
};

} // namespace

DskMeHome::DskMeHome(DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker, WinPictureLoader loader,
                     QWidget *parent, bool start) :
    QWidget(parent),
    state_(new DskMeHomeState(std::move(board), std::move(picker), this)), loader_(std::move(loader)),
    column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("dsk-me-page"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, dskSettingsPalette().pageBg);
    setPalette(colours);
    column_->setContentsMargins(24, 24, 24, 24);
    // Connected before start(), which can emit changed() before it first suspends, for instance
    // when the session already names the e-mail.
    connect(state_, &DskMeHomeState::changed, this, [this] { render(); });
    render();
    if (start)
        state_->start();
}

DskMeHome::~DskMeHome() = default;

// Leads to a render only when the state finds that the new board shows differently.
void DskMeHome::setBoard(DskSettingsBoard board)
{
    state_->setBoard(std::move(board));
}

void DskMeHome::render()
{
    const SkinPalette &palette = dskSettingsPalette();
    if (body_) {
        // A tap inside the body may be what asked for this: it goes once that event returned.
        column_->removeWidget(body_);
        body_->hide();
        // The holder owns the old body until deleteLater() takes effect. If the page goes first,
        // the holder deletes the body and Qt drops the pending deletion, so it is freed once
        // either way.
        body_->setParent(retired_.get());
        body_->deleteLater();
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dsk-me-home"));
    body->setMaximumWidth(kColumnMaxWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    OvixAvatar *face = dskOwnAvatar(kAvatarSize, state_->glyph(), state_->avatarUrl(), loader_);
    QWidget *avatar = face;
    // Without a session or an upload action the bare face goes into the column, with no tooltip,
    // hand cursor or click.
    if (state_->mayChangeAvatar()) {
        QPointer<DskMeHomeState> state(state_);
        auto *button = new DskMeAvatarButton(face, [state] {
            if (state && !state->busy())
                state->changeAvatar();
        });
        // Follows the upload: the state emits changed() when busy turns on and again when it turns
        // off, and each render sets this anew.
        button->setEnabled(!state_->busy());
        avatar = button;
    }
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel *name = dskSettingsLabel(state_->nameLine(), QStringLiteral("dsk-me-name"), 20, palette.textPrimary, true);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    column->addSpacing(6);
    QLabel *account
        = dskSettingsLabel(state_->accountLine(), QStringLiteral("dsk-me-account"), 13, palette.textSecondary);
    account->setAlignment(Qt::AlignHCenter);
    column->addWidget(account);
    // One line serves both results and an error wins over a note. With neither, the spacing is
    // left out too.
    if (state_->error() || state_->note()) {
        column->addSpacing(10);
        QLabel *note = state_->error()
            ? dskSettingsLabel(*state_->error(), QStringLiteral("dsk-me-avatar-note"), 13, palette.danger)
            : dskSettingsLabel(*state_->note(), QStringLiteral("dsk-me-avatar-note"), 13, palette.textSecondary);
        note->setAlignment(Qt::AlignHCenter);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    body_ = body;
    column_->addWidget(body, 0, Qt::AlignCenter);
}

} // namespace orvane
