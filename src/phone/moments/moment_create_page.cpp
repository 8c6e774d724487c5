/*
 * Lays out the compose form and keeps it in step with `MomentCreateState`, which holds the
 * pictures, visibility, error and progress. Taps call into the state, the state emits `changed`,
 * and `render()` redraws the tiles, bars, labels and button actions from it. The text is the
 * exception: it lives in the edit field and is handed over when the post is sent. When the state
 * emits `posted`, the page pops itself with the created moment.
 */
#include "phone/moments/moment_create_page.h"

#include "chat/composer/file_dialog_port.h"
#include "chat/composer/pick_local_file.h"
#include "core/base/time_source.h"
#include "media/pictures/image_compress.h"
#include "media/pictures/scaled_image_decode.h"
#include "phone/moments/moment_create_state.h"
#include "phone/moments/moments_widgets.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kMomentThumbSide = 88;

// The preview of an uploaded picture: its compressed bytes cropped to an 88 px square.
class MomentThumb final : public QWidget
{
public:
    MomentThumb(const QByteArray &bytes, QColor fill, QColor ink) : fill_(fill), ink_(ink)
    {
        // Decoded at 176 px, twice the shown side, so the preview keeps its detail on high-density
        // screens without holding the full-size picture.
        image_ = media::decodeImageScaled(bytes, QSize(kMomentThumbSide * 2, kMomentThumbSide * 2),
                                          media::ScaledFit::Cover);
        setFixedSize(kMomentThumbSide, kMomentThumbSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(clip);
        // Bytes that could not be decoded still get a tile: a filled square with a small picture
        // outline, so the upload stays visible and removable.
        if (image_.isNull()) {
            painter.fillRect(rect(), fill_);
            painter.setPen(QPen(ink_, 1.5));
            painter.drawRoundedRect(QRectF(width() / 2.0 - 12, height() / 2.0 - 9, 24, 18), 3, 3);
            return;
        }
        // Takes the largest centred part of the image with the tile's proportions. For a 300 x 176
        // image the part is 176 x 176 and starts at x = (300 - 176) / 2 = 62, y = 0, so nothing is
        // stretched.
        const QSizeF part = QSizeF(size()).scaled(image_.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(rect()), image_,
                          QRectF(QPointF((image_.width() - part.width()) / 2, (image_.height() - part.height()) / 2), part));
    }

private:
    QImage image_;
    QColor fill_, ink_;
};

// The add tile: an outlined square with a plus.
class MomentAddTile final : public QAbstractButton
{
public:
    explicit MomentAddTile(const SkinPalette &colours) : line_(colours.divider), ink_(colours.textSecondary)
    {
        setObjectName(QStringLiteral("momentAddImage"));
        setAccessibleName(QStringLiteral("添加图片"));
        setFixedSize(kMomentThumbSide, kMomentThumbSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(line_, 1.2));
        // Inset by 1 px because the 1.2 px stroke is centred on its path; on the bare edge its
        // outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        // A disabled tile draws its plus in the paler border colour, the only sign that adding is
        // locked.
        painter.setPen(QPen(isEnabled() ? ink_ : line_, 2));
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c - QPointF(12, 0), c + QPointF(12, 0));
        painter.drawLine(c - QPointF(0, 12), c + QPointF(0, 12));
    }

private:
    QColor line_, ink_;
};

// Fills in the services the caller left empty and keeps those it set. `clock` stays null here,
// because the state falls back to the system clock itself.
MomentCreateServices momentCreateDefaults(MomentCreateServices services, std::shared_ptr<NimUploader> uploader)
{
    if (!services.pick) {
        // The lambda captures nothing, so the suspended coroutine does not depend on the closure
        // object; the dialog port is kept by the shared pointer handed over.
        services.pick = []() -> QCoro::Task<std::optional<PickedLocalFile>> {
            co_return co_await pickLocalFile(std::make_shared<QtFileDialogPort>(),
                                             QStringLiteral("image/jpeg,image/png,image/webp,image/gif,.jpg,.jpeg,.png,"
                                                            ".webp,.gif"));
        };
    }
    if (!services.compress) {
        services.compress = [](QByteArray bytes, QString name) -> QCoro::Task<std::pair<QByteArray, QString>> {
            const media::CompressedImage image = co_await media::compressChatImage(bytes, name, false);
            co_return std::pair<QByteArray, QString>(image.bytes, image.name);
        };
    }
    if (!services.uploader)
        services.uploader = std::move(uploader);
    return services;
}

} // namespace

// The base class reads `args.theme` before `args` is moved into `args_`, so the body must use
// `args_` alone. The widgets are created once here, except the picture tiles, which `render()`
// makes anew.
MomentCreatePage::MomentCreatePage(MomentsPageArgs args, QWidget *parent)
    : OvixScaffold(args.theme, parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("momentCreatePage"));
    const SkinPalette &colours = args_.theme.colours();
    TimerSource &timers = args_.timers ? *args_.timers : systemTimers();
    state_ = new MomentCreateState(args_.client, args_.account, momentCreateDefaults(args_.create, args_.uploader),
                                   timers, this);
    setAppBar(momentsBar(args_.theme, QStringLiteral("发布动态"), new AppBarBackButton, nullptr));

    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("momentCreateText"));
    text_->setPlaceholderText(QStringLiteral("这一刻的想法…"));
    text_->setFont(args_.theme.font(OvixTextRole::bodyMedium));
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 4 + 12);
    auto *counter = momentsLabel(args_.theme, QStringLiteral("0/2000"), OvixTextRole::bodySmall, colours.textHint,
                                 QStringLiteral("momentCreateCounter"));
    counter->setAlignment(Qt::AlignRight);
    // Over the limit, `setPlainText` triggers this handler again with exactly 2000 characters, and
    // that nested call updates the counter. The outer call therefore returns without writing its
    // own, larger count.
    connect(text_, &QPlainTextEdit::textChanged, this, [this, counter] {
        const QString text = text_->toPlainText();
        if (text.size() > MomentCreateState::kTextMaxChars) {
            text_->setPlainText(text.left(MomentCreateState::kTextMaxChars));
            text_->moveCursor(QTextCursor::End);
            return;
        }
        counter->setText(QString::number(text.size()) + QStringLiteral("/2000"));
    });
    column->addWidget(text_);
    column->addWidget(counter);
    column->addWidget(momentsLabel(args_.theme, QStringLiteral("图片（最多 9 张）"), OvixTextRole::titleMedium,
                                   colours.textPrimary));
    tiles_ = new QWidget;
    tiles_->setObjectName(QStringLiteral("momentCreateTiles"));
    // `render()` casts `tiles_->layout()` to a QGridLayout without a check, so this layout must
    // stay a grid.
    new QGridLayout(tiles_);
    column->addWidget(tiles_);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("momentCreateProgress"));
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    column->addWidget(progress_);
    progressText_ = momentsLabel(args_.theme, QString(), OvixTextRole::bodySmall, colours.textHint,
                                 QStringLiteral("momentCreateProgressText"));
    column->addWidget(progressText_);
    column->addWidget(momentsLabel(args_.theme, QStringLiteral("可见性"), OvixTextRole::titleMedium, colours.textPrimary));
    auto *choice = new QHBoxLayout;
    public_ = new OvixButton(args_.theme, QStringLiteral("公开"));
    public_->setObjectName(QStringLiteral("momentVisibilityPublic"));
    self_ = new OvixButton(args_.theme, QStringLiteral("仅自己"));
    self_->setObjectName(QStringLiteral("momentVisibilitySelf"));
    choice->addWidget(public_, 1);
    choice->addWidget(self_, 1);
    column->addLayout(choice);
    hint_ = momentsLabel(args_.theme, QString(), OvixTextRole::bodySmall, colours.textHint,
                         QStringLiteral("momentVisibilityHint"));
    column->addWidget(hint_);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // The error label and the submit button sit below the scroll area, so they stay in view
    // however far the form is scrolled.
    error_ = momentsLabel(args_.theme, QString(), OvixTextRole::bodyMedium, colours.danger,
                          QStringLiteral("momentCreateError"));
    error_->setContentsMargins(16, 0, 16, 4);
    error_->setWordWrap(true);
    outer->addWidget(error_);
    OvixButtonLook wide;
    wide.expand = true;
    submit_ = new OvixButton(args_.theme, QStringLiteral("发布"), wide);
    submit_->setObjectName(QStringLiteral("momentCreateSubmit"));
    auto *submitRow = new QHBoxLayout;
    submitRow->setContentsMargins(16, 8, 16, 16);
    submitRow->addWidget(submit_);
    outer->addLayout(submitRow);
    setBody(body);

    // Connected before the first `render()`; from then on each state change, down to upload
    // fractions and cooldown seconds, redraws the page.
    connect(state_, &MomentCreateState::changed, this, [this] { render(); });
    // A page that is in no stack has nothing to pop, so the signal is then ignored.
    connect(state_, &MomentCreateState::posted, this, [this](const MomentItem &moment) {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(QVariant::fromValue(moment));
    });
    // The state has not emitted anything yet, so the initial look has to be drawn by hand.
    render();
}

MomentCreatePage::~MomentCreatePage() = default;

// Brings the widgets in line with the state. It runs on any change and replaces the tiles, so a
// pointer to a tile must not be kept across calls.
void MomentCreatePage::render()
{
    const SkinPalette &colours = args_.theme.colours();
    // A cooldown is not part of this lock: the text and visibility can still be edited while it
    // counts. Pictures and the submit button follow `isFree()`, which includes the cooldown.
    const bool locked = state_->submitting() || state_->uploading();
    text_->setEnabled(!locked);
    auto *grid = static_cast<QGridLayout *>(tiles_->layout());
    // `takeAt` gives up the layout item but leaves the widget with its parent, so both need
    // removing. The widget goes by `deleteLater` because a click on one of these tiles may be what
    // led here, and its handler is still on the stack.
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // Cells run three to a row: picture 4 lands at row 1, column 1. After the loop `cell` is the
    // next free one, which the add tile takes.
    int cell = 0;
    for (int i = 0; i < state_->images().size(); ++i, ++cell) {
        auto *thumb = new MomentThumb(state_->images().at(i).bytes, colours.neutralFill, colours.textHint);
        thumb->setObjectName(QStringLiteral("momentThumb-") + QString::number(i));
        auto *remove = new MomentsGlyphButton(args_.theme, MomentsGlyphButton::Glyph::close, 20,
                                              QStringLiteral("移除图片"), thumb);
        remove->setObjectName(QStringLiteral("momentRemoveImage-") + QString::number(i));
        remove->move(kMomentThumbSide - 22, 2);
        remove->setEnabled(state_->isFree());
        // The captured index matches the list because a removal emits `changed`, which rebuilds
        // the tiles with new numbers. `removeMedia` checks the range again in any case.
        connect(remove, &QAbstractButton::clicked, this, [this, i] { state_->removeMedia(i); });
        grid->addWidget(thumb, cell / 3, cell % 3);
    }
    // With nine pictures the add tile is left out, matching the limit that `pickImage()` enforces.
    if (state_->images().size() < 9) {
        auto *add = new MomentAddTile(colours);
        add->setEnabled(state_->isFree());
        connect(add, &QAbstractButton::clicked, this, [this] { state_->pickImage(); });
        grid->addWidget(add, cell / 3, cell % 3);
    }
    // Column 3 never holds a tile; giving it the stretch takes up the spare width and keeps the
    // tiles together at the left.
    grid->setColumnStretch(3, 1);
    progress_->setVisible(state_->uploading());
    progressText_->setVisible(state_->uploading());
    // Until the first fraction arrives, the range 0 to 0 makes Qt show a busy bar. After that the
    // fraction is mapped to thousandths: 0.5 becomes 500.
    if (state_->progress() > 0) {
        progress_->setRange(0, 1000);
        progress_->setValue(int(std::clamp(state_->progress(), 0.0, 1.0) * 1000));
    } else {
        progress_->setRange(0, 0);
    }
    progressText_->setText(state_->progressLabel());
    OvixButtonLook on;
    OvixButtonLook off;
    off.variant = OvixButtonVariant::outlined;
    const bool isPublic = state_->visibility() == QStringLiteral("public");
    public_->setLook(isPublic ? on : off);
    self_->setLook(isPublic ? off : on);
    // While locked, the empty actions replace the earlier handlers, so a tap on either choice does
    // not reach the state.
    if (locked) {
        public_->setAction({});
        self_->setAction({});
    } else {
        public_->setAction([this] { state_->setVisibility(QStringLiteral("public")); });
        self_->setAction([this] { state_->setVisibility(QStringLiteral("self")); });
    }
    hint_->setText(state_->visibilityHint());
    error_->setVisible(state_->error().has_value());
    error_->setText(state_->error().value_or(QString()));
    submit_->setText(state_->submitLabel());
    // The action reads the field when tapped, not when rendered, because typing does not cause a
    // render and a captured text would be out of date.
    if (state_->isFree())
        submit_->setAction([this] { state_->submit(text_->toPlainText()); });
    else
        submit_->setAction({});
    submit_->update();
}

} // namespace orvane
