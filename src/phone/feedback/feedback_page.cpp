/*
 * Builds the feedback form and keeps it in step with its controller. Field edits and button
 * presses go into the controller, whose changed signal runs render(), which writes the
 * controller's state back into the widgets. Thumbnails are rebuilt when the list of picture
 * serials or the enabled state differs from what is shown, and their images arrive later from a
 * worker decode, matched by serial. Once the controller reports the feedback as sent, the page
 * takes itself off its stack and leaves a toast there.
 */
#include "phone/feedback/feedback_page.h"

#include "chat/photos/photo_grid_page.h"
#include "phone/feedback/feedback_history_page.h"
#include "phone/feedback/feedback_parts.h"
#include "phone/feedback/feedback_rules.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kFeedbackThumbColumns = 4;
constexpr int kFeedbackThumbGap = 8;
// Used by both the scrolling form and the bottom bar, so the submit button lines up with the
// fields above it.
constexpr int kFeedbackSidePadding = 16;

} // namespace

// The core and token are copied out of the ports here because the ports are moved into the
// controller further down, and openHistory() still needs both. The controller has to exist before
// the fields are connected, since their handlers call it directly.
FeedbackPage::FeedbackPage(FeedbackPorts ports, std::shared_ptr<ChatRunServices> chat, OvixTheme theme,
                           QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), core_(ports.core), token_(ports.token), chat_(std::move(chat))
{
    setObjectName(QStringLiteral("feedbackPage"));
    if (!ports.pickPhotos) {
        // The picker is stored in the controller's ports and can be called later, so it holds a
        // guarded pointer to the page and its own copies of the library and theme. A call after
        // the page is gone returns an empty list.
        QPointer<FeedbackPage> self(this);
        const std::shared_ptr<PhotoLibrary> photos = ports.photos;
        const OvixTheme pickerTheme = theme_;
        ports.pickPhotos = [self, photos, pickerTheme](int free) -> QCoro::Task<QStringList> {
            if (!self)
                co_return QStringList();
            // Everything captured is read before the co_await. The coroutine reaches its captures
            // through the lambda object, so a capture used after the wait would need that object
            // to still exist.
            auto picking = pushPhotoGrid(self.data(), photos, PhotoGridOptions{true, free, QStringLiteral("添加")},
                                         pickerTheme);
            QStringList ids = co_await picking;
            co_return ids;
        };
    }
    controller_ = new FeedbackController(std::move(ports), this);
    const SkinPalette &colours = theme_.colours();

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new OvixScaffold(theme_);
    frame->addWidget(scaffold);
    scaffold->setAppBar(new FeedbackTopBar(theme_, QStringLiteral("反馈建议")));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("feedbackScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the width of the viewport, so with the horizontal bar off the rows must fit
    // that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(kFeedbackSidePadding, 12, kFeedbackSidePadding, 16);
    rows->setSpacing(8);

    const QFont body = theme_.font(OvixTextRole::bodyMedium);
    const QFont small = theme_.font(OvixTextRole::bodySmall);
    rows->addWidget(feedbackLabel(QStringLiteral("feedbackContentLabel"), QStringLiteral("反馈内容"),
                                  theme_.font(OvixTextRole::titleMedium), colours.textPrimary));
    content_ = new QPlainTextEdit;
    content_->setObjectName(QStringLiteral("feedbackContent"));
    content_->setAccessibleName(QStringLiteral("反馈内容"));
    content_->setPlaceholderText(QStringLiteral("请描述你遇到的问题或建议"));
    content_->setFont(body);
    const int line = QFontMetrics(body).lineSpacing();
    // Room for the frame on both edges plus 12 pixels of slack. With a line spacing of 20 and a
    // frame width of 1 this is 14, giving a starting height of 6 * 20 + 14 = 134.
    const int frameExtra = 2 * content_->frameWidth() + 12;
    content_->setFixedHeight(6 * line + frameExtra);
    connect(content_, &QPlainTextEdit::textChanged, this, [this, line, frameExtra] {
        controller_->setContent(content_->toPlainText());
        // Grows with its text from 6 to 12 lines.
        const int lines = qBound(6, int(content_->document()->size().height()), 12);
        // The document of a QPlainTextEdit reports its height in lines, not pixels, hence the
        // multiplication. Fifteen wrapped lines are held to 12, and the rest scrolls inside the
        // field.
        content_->setFixedHeight(lines * line + frameExtra);
    });
    rows->addWidget(content_);
    count_ = feedbackLabel(QStringLiteral("feedbackCount"), QString(), small, colours.textSecondary);
    count_->setAlignment(Qt::AlignRight);
    rows->addWidget(count_);

    rows->addSpacing(8);
    rows->addWidget(feedbackLabel(QStringLiteral("feedbackImageTitle"), QStringLiteral("图片"),
                                  theme_.font(OvixTextRole::titleMedium), colours.textPrimary));
    limit_ = feedbackLabel(QStringLiteral("feedbackImageLimit"), QString(), small, colours.textSecondary);
    rows->addWidget(limit_);
    thumbBox_ = new QWidget;
    thumbGrid_ = new QGridLayout(thumbBox_);
    thumbGrid_->setContentsMargins(0, 4, 0, 4);
    thumbGrid_->setSpacing(kFeedbackThumbGap);
    // Keeps a short row packed to the left instead of spreading its thumbnails over the full
    // width.
    thumbGrid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rows->addWidget(thumbBox_);
    add_ = new OvixButton(theme_, QStringLiteral("添加图片"), OvixButtonLook{OvixButtonVariant::outlined,
                                                                             OvixButtonSize::small});
    add_->setKey(QStringLiteral("feedbackAddImage"));
    add_->setAccessibleName(QStringLiteral("添加图片"));
    add_->setIcon(feedbackImageIcon());
    rows->addWidget(add_, 0, Qt::AlignRight);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("feedbackUploadProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    rows->addWidget(progress_);
    uploadLabel_ = feedbackLabel(QStringLiteral("feedbackUploadLabel"), QString(), small, colours.textSecondary);
    rows->addWidget(uploadLabel_);

    rows->addSpacing(8);
    contact_ = new QLineEdit;
    contact_->setObjectName(QStringLiteral("feedbackContact"));
    contact_->setAccessibleName(QStringLiteral("邮箱地址"));
    contact_->setPlaceholderText(QStringLiteral("邮箱地址"));
    contact_->setFont(body);
    contact_->setMinimumHeight(40);
    connect(contact_, &QLineEdit::textChanged, this, [this](const QString &text) { controller_->setContact(text); });
    rows->addWidget(contact_);
    history_ = new OvixButton(theme_, QStringLiteral("反馈记录"), OvixButtonLook{OvixButtonVariant::text});
    history_->setKey(QStringLiteral("feedbackHistoryEntry"));
    history_->setAccessibleName(QStringLiteral("反馈记录"));
    rows->addWidget(history_, 0, Qt::AlignLeft);
    // Takes up the spare height on a tall screen, so the rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(column);
    scaffold->setBody(scroll);

    // Sits outside the scroll area, so the submit button stays in view however long the form
    // grows.
    auto *bottom = new QWidget;
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(kFeedbackSidePadding, 8, kFeedbackSidePadding, 12);
    OvixButtonLook submitLook{OvixButtonVariant::filled};
    submitLook.expand = true;
    submit_ = new OvixButton(theme_, QStringLiteral("提交"), submitLook);
    submit_->setKey(QStringLiteral("feedbackSubmit"));
    submit_->setAccessibleName(QStringLiteral("提交"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottomRow->addWidget(submit_);
    scaffold->setBottomNavigationBar(bottom);

    connect(controller_, &FeedbackController::changed, this, &FeedbackPage::render);
    connect(controller_, &FeedbackController::snack, this,
            [this](const QString &text) { showOvixToast(this, text, theme_); });
    connect(controller_, &FeedbackController::sent, this, [this] {
        // The page may not outlive its removal, so the stack and the theme are taken into locals
        // first and the toast is shown on the stack rather than on the page. Without a route the
        // page stays, but the toast still appears.
        PageStack *stack = PageStack::of(this);
        const OvixTheme theme = theme_;
        if (PageRoute *route = PageRoute::of(this); stack && route)
            stack->remove(route);
        if (stack)
            showOvixToast(stack, kFeedbackThanksText, theme);
    });
    // The counter, the limit line and the button actions are first filled in here, without waiting
    // for a change from the controller.
    render();
}

// Layout items keep the order in which they were added, and renderThumbs() adds them in list
// order, so position n here belongs to entry n of shownSerials_. wantThumb() relies on that match.
QList<FeedbackThumb *> FeedbackPage::thumbs() const
{
    QList<FeedbackThumb *> out;
    for (int i = 0; i < thumbGrid_->count(); ++i) {
        if (auto *thumb = dynamic_cast<FeedbackThumb *>(thumbGrid_->itemAt(i)->widget()))
            out.append(thumb);
    }
    return out;
}

// Runs on each change the controller reports, keystrokes included, so it has to stay cheap and
// must not disturb a field being typed in.
void FeedbackPage::render()
{
    const FeedbackController &c = *controller_;
    const SkinPalette &colours = theme_.colours();
    const bool idle = !c.submitting();
    count_->setText(QStringLiteral("%1/%2").arg(c.contentLength()).arg(kFeedbackContentMax));
    QPalette countPalette = count_->palette();
    // Text over the limit is not cut off by the field; the counter changes colour instead.
    countPalette.setColor(QPalette::WindowText, c.contentOverLimit() ? colours.danger : colours.textSecondary);
    count_->setPalette(countPalette);
    // The controller holds the texts; a text it was given directly shows in its field.
    if (content_->toPlainText() != c.content())
        content_->setPlainText(c.content());
    // As with the content above, the text is set only when it differs. Setting it on each
    // keystroke would move the cursor to the end while the user edits in the middle.
    if (contact_->text() != c.contact())
        contact_->setText(c.contact());
    content_->setEnabled(idle);
    contact_->setEnabled(idle);
    limit_->setText(c.imageLimitLine());
    renderThumbs();
    add_->setVisible(c.images().size() < kFeedbackImageMax);
    // During a submission the button stays in place but has no action, so the list of pictures
    // cannot be added to from here.
    if (idle)
        add_->setAction([this] { controller_->pickImages(); });
    else
        add_->setAction(nullptr);
    progress_->setVisible(c.uploading());
    uploadLabel_->setVisible(c.uploading());
    if (c.uploading()) {
        if (c.uploadProgress() > 0) {
            // The bar counts in thousandths, so a share of 0.375 becomes 375 and anything above 1
            // stops at 1000. The range is set again each time because the indeterminate state
            // leaves it at 0 to 0.
            progress_->setRange(0, 1000);
            progress_->setValue(int(qBound(0.0, c.uploadProgress(), 1.0) * 1000));
        } else {
            progress_->setRange(0, 0); // indeterminate until the first share is sent
        }
        uploadLabel_->setText(c.uploadLabel());
    }
    if (idle)
        history_->setAction([this] { openHistory(); });
    else
        history_->setAction(nullptr);
    submit_->setText(c.submitting() ? QStringLiteral("提交中") : QStringLiteral("提交"));
    if (c.canSubmit())
        submit_->setAction([this] { controller_->submit(); });
    else
        submit_->setAction(nullptr);
}

// Each thumbnail is built with its index in its remove callback and object names. Removing the
// first picture shifts all the others, so the whole row is rebuilt rather than patched.
void FeedbackPage::renderThumbs()
{
    const QList<FeedbackPickedImage> &images = controller_->images();
    QList<qint64> serials;
    for (const FeedbackPickedImage &image : images)
        serials.append(image.serial);
    const bool enabled = !controller_->submitting();
    // The enabled state is compared too, because the remove buttons receive it at construction and
    // must be rebuilt when a submission starts or ends.
    if (serials == shownSerials_ && enabled == shownEnabled_)
        return; // a keystroke: the pictures stay as they are
    shownSerials_ = serials;
    shownEnabled_ = enabled;
    while (QLayoutItem *item = thumbGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Decoded images of pictures no longer in the list are dropped. The others are kept, so a
    // rebuilt row shows them at once without decoding again.
    const QSet<qint64> held(serials.cbegin(), serials.cend());
    for (auto it = decoded_.begin(); it != decoded_.end();)
        it = held.contains(it.key()) ? std::next(it) : decoded_.erase(it);
    for (int i = 0; i < images.size(); ++i) {
        const qint64 serial = images[i].serial;
        auto *thumb = new FeedbackThumb(theme_.colours(), i, [this, i] { controller_->removeImage(i); }, enabled);
        // A serial not decoded yet yields a null image, which draws the placeholder.
        thumb->setImage(decoded_.value(serial), failed_.contains(serial));
        // Fills row by row: with four columns, index 5 lands in row 1, column 1. The thumbnail is
        // placed before its decode is requested, so the result can find it through thumbs().
        thumbGrid_->addWidget(thumb, i / kFeedbackThumbColumns, i % kFeedbackThumbColumns);
        if (!decoded_.contains(serial) && !failed_.contains(serial))
            wantThumb(serial, images[i].bytes);
    }
    thumbBox_->setVisible(!images.isEmpty());
}

// Starts at most one decode per serial at a time. A rebuild while a decode is running asks again
// for the same picture and returns here early.
void FeedbackPage::wantThumb(qint64 serial, const QByteArray &bytes)
{
    if (decoding_.contains(serial))
        return;
    decoding_.insert(serial);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would belong to the temporary lambda object, which is gone once
    // the first suspension returns here.
    QPointer<FeedbackPage> self(this);
    // Decoded in a worker at twice the shown side: a 10 MiB photo never stalls the page.
    [](QPointer<FeedbackPage> self, qint64 serial, QByteArray bytes) -> QCoro::Task<void> {
        auto decoding = decodeFeedbackThumb(bytes, FeedbackThumb::kSide * 2);
        const QImage image = co_await decoding;
        // The page can be closed while the worker is decoding.
        if (!self)
            co_return;
        // Cleared before the next check, so a result that is dropped does not leave its serial
        // marked as running.
        self->decoding_.remove(serial);
        if (!self->shownSerials_.contains(serial))
            co_return;
        if (image.isNull())
            self->failed_.insert(serial);
        else
            self->decoded_.insert(serial, image);
        // The position is looked up now, not remembered from the request. If serials 7, 8 and 9
        // were shown and 7 was removed during the decode, 9 has moved from index 2 to 1.
        const int index = int(self->shownSerials_.indexOf(serial));
        const QList<FeedbackThumb *> shown = self->thumbs();
        if (index < shown.size())
            shown[index]->setImage(image, image.isNull());
    }(self, serial, bytes);
}

// Does nothing when the page is not on a stack. The history page gets this page's core, token,
// chat services and theme.
void FeedbackPage::openHistory()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    stack->push(new FeedbackHistoryPage(core_, token_, chat_, theme_), {QStringLiteral("feedbackHistory")});
}

void pushFeedbackPage(QWidget *from, FeedbackPageArgs args)
{
    PageStack *stack = PageStack::of(from);
    if (!stack)
        return;
    // The photo picker is left unset, so the page's constructor supplies the one that opens the
    // photo grid.
    FeedbackPorts ports;
    ports.core = args.core;
    ports.token = args.session.token;
    ports.email = args.session.email;
    ports.photos = args.photos;
    stack->push(new FeedbackPage(std::move(ports), std::move(args.chat), std::move(args.theme)),
                {QStringLiteral("feedback")});
}

} // namespace orvane

#include "moc_feedback_page.cpp"
