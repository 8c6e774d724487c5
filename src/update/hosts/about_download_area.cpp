/*
 * Shows the state of an update download as a progress bar, text lines and a row of buttons, and
 * passes clicks on to the page model. All widgets are built once in the constructor; refresh()
 * then reads the model afresh and decides which of them show and what they say. Clicks only call
 * the model and change nothing here themselves, so a new state appears with the next refresh().
 * The bar is painted by hand and runs its own timer while its fraction is unknown.
 */
#include "update/hosts/about_download_area.h"

#include "lumet/lumet_label.h"
#include "ui/kit/ovix_button.h"
#include "update/hosts/about_page_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Timer ticks for one crossing of the bar. At 30 ms a tick, that is about 1.8 s each way.
constexpr int kSweepSteps = 60;

QLabel *areaLabel(const OvixTheme &theme, OvixTextRole role, const QColor &colour, const QString &key)
{
    QLabel *label = lumetLabel(theme.font(role), colour, nullptr);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setObjectName(key);
    return label;
}

OvixButton *areaButton(const OvixTheme &theme, const QString &text, const QString &key, bool primary)
{
    OvixButtonLook look{primary ? OvixButtonVariant::filled : OvixButtonVariant::text, OvixButtonSize::small};
    if (!primary)
        look.foreground = theme.colours().link;
    auto *button = new OvixButton(theme, text, look);
    button->setKey(key);
    return button;
}

} // namespace

AboutProgressBar::AboutProgressBar(QColor track, QColor fill, QWidget *parent)
    : QWidget(parent), track_(track), fill_(fill)
{
    setObjectName(QStringLiteral("updateProgress"));
    setFixedHeight(4);
    setMinimumWidth(160);
    setFraction(std::nullopt);
}

// Without a fraction the bar sweeps; with one it stands still. paintEvent() multiplies the width
// by the value unclamped, so it has to lie within 0 to 1 already. Repeated calls with no fraction
// keep the running timer, so the sweep doesn't restart.
void AboutProgressBar::setFraction(std::optional<double> fraction)
{
    fraction_ = fraction;
    // Only an indeterminate bar moves by itself, and only while it is shown.
    if (!fraction_ && !timer_)
        timer_ = startTimer(30);
    else if (fraction_ && timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    update();
}

void AboutProgressBar::timerEvent(QTimerEvent *event)
{
    // The timer keeps running while the bar is hidden, but its ticks are dropped here, so the
    // sweep goes on from the same place when the bar shows again.
    if (event->timerId() != timer_ || !isVisible())
        return;
    // Counts 0 to 119 and wraps: the first 60 ticks move the piece right, the other 60 bring it
    // back.
    phase_ = (phase_ + 1) % (2 * kSweepSteps);
    update();
}

void AboutProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect());
    const double radius = bar.height() / 2;
    QPainterPath track;
    track.addRoundedRect(bar, radius, radius);
    painter.fillPath(track, track_);
    QRectF done;
    if (fraction_) {
        done = QRectF(bar.left(), bar.top(), bar.width() * *fraction_, bar.height());
    } else {
        // Folds the phase into a there-and-back position: 30 gives 30, 60 gives 60, 90 gives 30
        // again, so the piece turns round without a jump.
        const int step = phase_ < kSweepSteps ? phase_ : 2 * kSweepSteps - phase_;
        const double piece = bar.width() / 4;
        // The piece is a quarter of the bar and travels the other three quarters. At a width of
        // 160 it is 40 wide, and step 30 puts its left edge at 60.
        done = QRectF(bar.left() + (bar.width() - piece) * step / kSweepSteps, bar.top(), piece, bar.height());
    }
    QPainterPath fill;
    fill.addRoundedRect(done, radius, radius);
    painter.fillPath(fill, fill_);
}

AboutDownloadArea::AboutDownloadArea(AboutPageModel &model, const OvixTheme &theme, QWidget *parent)
    : QWidget(parent), model_(model), theme_(theme)
{
    setObjectName(QStringLiteral("updateDownloadArea"));
    const SkinPalette &colours = theme.colours();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    progress_ = new AboutProgressBar(colours.divider, colours.accent);
    column->addWidget(progress_);
    phase_ = areaLabel(theme, OvixTextRole::titleMedium, colours.textPrimary, QStringLiteral("updatePhase"));
    column->addWidget(phase_);
    detail_ = areaLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, QStringLiteral("updateDetail"));
    column->addWidget(detail_);
    error_ = areaLabel(theme, OvixTextRole::bodySmall, colours.danger, QStringLiteral("updateError"));
    column->addWidget(error_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    download_ = areaButton(theme, QStringLiteral("下载"), QStringLiteral("updateDownload"), true);
    download_->setAction([this] { model_.startDownload(); });
    pause_ = areaButton(theme, QStringLiteral("暂停"), QStringLiteral("updatePause"), false);
    pause_->setAction([this] { model_.pauseDownload(); });
    resume_ = areaButton(theme, QStringLiteral("继续"), QStringLiteral("updateResume"), true);
    resume_->setAction([this] { model_.resumeDownload(); });
    cancel_ = areaButton(theme, QStringLiteral("取消"), QStringLiteral("updateCancel"), false);
    cancel_->setAction([this] { model_.cancelDownload(); });
    install_ = areaButton(theme, QStringLiteral("安装"), QStringLiteral("updateInstall"), true);
    install_->setAction([this] { model_.install(); });
    retry_ = areaButton(theme, QStringLiteral("重试"), QStringLiteral("updateRetry"), true);
    // Makes the same model call as the resume button; refresh() only changes the label.
    retry_->setAction([this] { model_.resumeDownload(); });
    for (OvixButton *button : {download_, pause_, resume_, cancel_, install_, retry_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    // The buttons were made without a parent. Adding their row to the column, which is already
    // installed on this widget, makes them its children, so they are deleted with it.
    column->addLayout(buttons);
    hint_ = areaLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, QStringLiteral("updateInstallHint"));
    column->addWidget(hint_);
    // Until this first call every button would be visible. The constructor connects to no signal
    // of the model, so later changes need a refresh() from outside.
    refresh();
}

void AboutDownloadArea::refresh()
{
    const std::optional<UpdateDownloadTask> task = model_.downloadTask();
    // No task reads as Idle. Any other state therefore implies a task, which is what lets the Done
    // and Failed branches below use task-> without a check.
    const UpdateDownloadState state = task ? task->state : UpdateDownloadState::Idle;
    const bool showsBar = state == UpdateDownloadState::Downloading || state == UpdateDownloadState::Paused
                          || state == UpdateDownloadState::Verifying;
    progress_->setVisible(showsBar);
    // A hidden bar keeps its last fraction. Verifying has no measurable progress, so it sweeps, as
    // does a download whose fraction the model can't give.
    if (showsBar)
        progress_->setFraction(state == UpdateDownloadState::Verifying ? std::nullopt : model_.downloadFraction());

    // A running install shows the phase line in any download state; Idle, Paused and Failed don't
    // show it otherwise.
    const bool showsPhase = state == UpdateDownloadState::Downloading || state == UpdateDownloadState::Verifying
                            || state == UpdateDownloadState::Done || model_.installing();
    phase_->setText(model_.downloadPhase());
    phase_->setVisible(showsPhase && !model_.downloadPhase().isEmpty());

    QString detail;
    switch (state) {
    case UpdateDownloadState::Downloading: detail = QStringLiteral("正在下载 ") + model_.downloadDetail(); break;
    case UpdateDownloadState::Paused: detail = QStringLiteral("已暂停 ") + model_.downloadAmount(); break;
    case UpdateDownloadState::Verifying: detail = QStringLiteral("正在校验安装包…"); break;
    case UpdateDownloadState::Done: detail = QStringLiteral("下载完成"); break;
    // These leave the detail empty, which hides its label; a failure speaks through the error line
    // instead.
    case UpdateDownloadState::Idle:
    case UpdateDownloadState::Failed: break;
    }
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());

    const bool failed = state == UpdateDownloadState::Failed;
    error_->setText(failed ? task->error.value_or(QStringLiteral("下载失败，请重试")) : QString());
    error_->setVisible(failed);

    // Each state has its own buttons: Downloading offers only pause, Paused offers resume and
    // cancel, and Verifying offers none.
    download_->setVisible(state == UpdateDownloadState::Idle);
    pause_->setVisible(state == UpdateDownloadState::Downloading);
    resume_->setVisible(state == UpdateDownloadState::Paused);
    cancel_->setVisible(state == UpdateDownloadState::Paused);
    install_->setVisible(state == UpdateDownloadState::Done);
    // In Done the install button stays visible but acts only with a file path and no install
    // running. Otherwise its action is taken away, so a second click can't call install() again.
    if (state == UpdateDownloadState::Done && task->filePath && !model_.installing())
        install_->setAction([this] { model_.install(); });
    else
        install_->setAction(nullptr);
    retry_->setVisible(failed);
    // Bytes already received make the label "继续": 0 received shows "重试", 1048576 shows "继续".
    if (failed)
        retry_->setText(task->received > 0 ? QStringLiteral("继续") : QStringLiteral("重试"));

    hint_->setText(model_.installHint().value_or(QString()));
    // Visibility follows whether the model has a hint at all, whatever the download state.
    hint_->setVisible(model_.installHint().has_value());
}

} // namespace orvane
