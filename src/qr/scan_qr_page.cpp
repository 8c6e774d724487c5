/*
 * Builds the scan page and connects it to its ScanQrState, which holds the answer, the hint and
 * the busy flags. Camera frames, the album button and the clipboard feed pictures into the state;
 * its changed signal leads back to render, which sets the hint and buttons from the state alone.
 * The page keeps no copy of those flags and does not close itself on an accepted code: the result
 * is reached through state(). The icon buttons paint their own glyphs, so the busy album picture
 * is just another glyph.
 */
#include "qr/scan_qr_page.h"

#include "friends/friend_page_kit.h"
#include "qr/my_qr_page.h"
#include "qr/scan_camera.h"
#include "qr/scan_qr_frame.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvane {

// The white line icons of the scan page's actions, 56 px, their texts as tooltips.
class ScanActionButton final : public QAbstractButton
{
public:
    enum class Glyph { myQr, album, albumBusy, clipboard };

    ScanActionButton(Glyph glyph, const QString &text, const QString &key, QWidget *parent = nullptr)
        : QAbstractButton(parent), glyph_(glyph)
    {
        setObjectName(key);
        setToolTip(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(56, 56);
    }
    void setGlyph(Glyph glyph)
    {
        glyph_ = glyph;
        update();
    }
    Glyph glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor colour = Qt::white;
        if (!isEnabled())
            colour.setAlphaF(0.4);
        painter.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // 56 less 10 on each side leaves a 36 px square from 10 to 46; the glyphs are placed
        // relative to it.
        const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
        switch (glyph_) {
        case Glyph::myQr: {
            // Three finder squares and a scatter of modules.
            const double s = box.width() * 0.36;
            // The bottom right corner stays free for the modules. Each inner square starts 30 % in
            // and is 40 % wide, which leaves 30 % on the other side and centres it.
            for (const QPointF &at : {box.topLeft(), QPointF(box.right() - s, box.top()),
                                      QPointF(box.left(), box.bottom() - s)}) {
                painter.drawRect(QRectF(at, QSizeF(s, s)));
                painter.fillRect(QRectF(at + QPointF(s * 0.3, s * 0.3), QSizeF(s * 0.4, s * 0.4)), colour);
            }
            const double m = s * 0.3;
            for (const QPointF &at : {QPointF(box.right() - s, box.bottom() - s), QPointF(box.right() - m, box.bottom() - m),
                                      QPointF(box.right() - 2 * m, box.bottom() - 2.2 * m)})
                painter.fillRect(QRectF(at, QSizeF(m, m)), colour);
            break;
        }
        case Glyph::album:
        case Glyph::albumBusy: {
            painter.drawRoundedRect(box.adjusted(0, 4, 0, -4), 4, 4);
            if (glyph_ == Glyph::albumBusy) {
                // Three dots: a picture is being read.
                painter.setBrush(colour);
                for (int i = -1; i <= 1; ++i)
                    painter.drawEllipse(box.center() + QPointF(i * 8, 0), 2, 2);
            } else {
                // A skyline with a higher peak on the left and a lower one on the right, and a
                // small sun above the right one.
                QPainterPath hills;
                hills.moveTo(box.left() + 4, box.bottom() - 8);
                hills.lineTo(box.left() + box.width() * 0.38, box.center().y());
                hills.lineTo(box.left() + box.width() * 0.6, box.bottom() - 14);
                hills.lineTo(box.left() + box.width() * 0.74, box.center().y() + 4);
                hills.lineTo(box.right() - 4, box.bottom() - 8);
                painter.drawPath(hills);
                painter.drawEllipse(QPointF(box.right() - 10, box.top() + 14), 3, 3);
            }
            break;
        }
        case Glyph::clipboard: {
            const QRectF board = box.adjusted(4, 4, -4, 0);
            painter.drawRoundedRect(board, 3, 3);
            painter.drawRoundedRect(QRectF(board.center().x() - 7, board.top() - 4, 14, 8), 2, 2);
            for (int i = 0; i < 3; ++i) {
                // The board spans 14 to 46, so the lines fall at 28, 35 and 42.
                const double y = board.top() + 14 + i * 7;
                painter.drawLine(QPointF(board.left() + 7, y), QPointF(board.right() - 7, y));
            }
            break;
        }
        }
    }

private:
    Glyph glyph_;
};

// The base reads the theme before inputs is moved from, and state_ takes its ports from inputs_,
// so inputs_ must stay declared ahead of state_.
ScanQrPage::ScanQrPage(ScanQrPageInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs)),
      state_(new ScanQrState(inputs_.ports, this))
{
    setObjectName(QStringLiteral("scanQrPage"));
    // A copy: the black bar is for this page, while openMine passes on the unchanged theme.
    OvixTheme dark = inputs_.screens.theme;
    dark.topBar.background = Qt::black;
    dark.topBar.foreground = Qt::white;
    dark.topBar.lightStatusIcons = true;
    setAppBar(new FriendPageBar(dark, QStringLiteral("扫吖"), QStringLiteral("scanQr-title")));
    setBackgroundColor(QColor(Qt::black));

    auto *body = new QWidget;
    auto *layers = new QGridLayout(body);
    layers->setContentsMargins(0, 0, 0, 0);
    if (inputs_.camera && scanCameraListed()) {
        // Should the callback run after the state is destroyed, the guarded pointer is null by
        // then and the frame is dropped.
        const QPointer<ScanQrState> state(state_);
        camera_ = new ScanCameraView([state](std::function<QImage()> frame) {
            if (state)
                state->offerFrame(std::move(frame));
        });
        layers->addWidget(camera_, 0, 0);
    }
    // Camera and controls share one grid cell; front is added second and so lies on top, and its
    // clear background lets the picture through.
    auto *front = new QWidget;
    front->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(front);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new ScanQrFrame, 0, Qt::AlignHCenter);
    column->addStretch(1);
    hint_ = new QLabel;
    hint_->setObjectName(QStringLiteral("scanHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    QPalette white = hint_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    hint_->setPalette(white);
    column->addWidget(hint_);
    // With the 56 px buttons and the 24 px bottom margin, this 40 px gap puts the hint's lower
    // edge 120 px above the body's bottom.
    column->addSpacing(120 - 56 - 24);

    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    row->addStretch(1);
    mine_ = new ScanActionButton(ScanActionButton::Glyph::myQr, QStringLiteral("我的二维码"), QStringLiteral("scanMyQr"));
    album_ = new ScanActionButton(ScanActionButton::Glyph::album, QStringLiteral("相册"), QStringLiteral("scanAlbum"));
    clipboard_ = new ScanActionButton(ScanActionButton::Glyph::clipboard, QStringLiteral("粘贴"),
                                      QStringLiteral("scanClipboard"));
    for (ScanActionButton *button : {mine_, album_, clipboard_})
        row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    layers->addWidget(front, 0, 0);
    setBody(body);

    connect(mine_, &QAbstractButton::clicked, this, &ScanQrPage::openMine);
    // The returned task is not awaited: the coroutine runs on by itself and reports through
    // changed.
    connect(album_, &QAbstractButton::clicked, state_, [this] { state_->readAlbum(); });
    connect(clipboard_, &QAbstractButton::clicked, this, &ScanQrPage::paste);
    auto *pasteKey = new QShortcut(QKeySequence::Paste, this);
    pasteKey->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut bypasses the button, so a disabled button does not stop it; the state's read
    // methods refuse on their own when done or busy.
    connect(pasteKey, &QShortcut::activated, this, &ScanQrPage::paste);
    connect(state_, &ScanQrState::changed, this, &ScanQrPage::render);
    // Nothing has been signalled yet, so the first look is set by hand.
    render();
}

ScanQrPage::~ScanQrPage() = default;

void ScanQrPage::render()
{
    const bool done = state_->done();
    hint_->setText(state_->hint().value_or(QString()));
    hint_->setVisible(state_->hint().has_value());
    mine_->setEnabled(!done);
    // Album and clipboard share albumBusy, so a read from either locks both; the user's own card
    // stays within reach until a code is accepted.
    album_->setEnabled(!done && !state_->albumBusy());
    clipboard_->setEnabled(!done && !state_->albumBusy());
    album_->setGlyph(state_->albumBusy() ? ScanActionButton::Glyph::albumBusy : ScanActionButton::Glyph::album);
}

void ScanQrPage::openMine()
{
    const QString accid = inputs_.accid.trimmed();
    if (accid.isEmpty() || state_->done())
        return;
    const QString name = inputs_.displayName.trimmed();
    MyQrInputs mine;
    mine.screens = inputs_.screens;
    mine.accid = accid;
    mine.name = name.isEmpty() ? QStringLiteral("我") : name;
    mine.accountLine = inputs_.email;
    mine.save = inputs_.save;
    pushFriendPage(inputs_.screens, this, new MyQrPage(std::move(mine)), QStringLiteral("myQr"));
}

void ScanQrPage::paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Another program's picture comes encoded: its bytes go to the bounded decoder in a
    // worker, as a file's would, never decoded whole here.
    static const char *const kEncoded[] = {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"};
    // The first listed type the clipboard offers wins, so a clipboard with both PNG and BMP is
    // read as PNG.
    for (const char *format : kEncoded) {
        const QString type = QString::fromLatin1(format);
        if (data && data->hasFormat(type)) {
            state_->readPictureBytes(data->data(type));
            return;
        }
    }
    // A picture this process put there is already in memory.
    QImage image;
    if (data && data->formats().contains(QStringLiteral("application/x-qt-image")))
        image = qvariant_cast<QImage>(data->imageData());
    // Without a picture the image is still null here, and readPicture answers that with the
    // no-code hint.
    state_->readPicture(std::move(image));
}

} // namespace orvane

#include "moc_scan_qr_page.cpp"
