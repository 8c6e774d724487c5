/*
 * Draws the frame in which the registration and reset pages appear: a green brand panel on the
 * left, and a form panel with a caption and the flow's column on the right. The constructor
 * creates the panels and moves the base shell's column into the form panel. Their positions come
 * from layOut, which runs on every resize and takes its widths from dskAuthChromeGeometry. The
 * caption's back button calls the shell's runBack, while the close button goes through the window
 * ports.
 */
#include "desktop/signin/dsk_signin_chrome.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/caption/caption_glyph.h"
#include "desktop/controls/dsk_widths.h"
#include "desktop/signin/dsk_signin_brand.h"
#include "desktop/window/dsk_window_chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

constexpr QRgb kChromeGreen = 0xFF1B4430;
constexpr QRgb kChromeCaptionBorder = 0xFFE3E3E6;
constexpr QRgb kChromeGrey = 0xFF8A8A8F;

class DskChromeFill : public QWidget
{
public:
    DskChromeFill(QRgb colour, const QString &key, QWidget *parent) : QWidget(parent), colour_(colour)
    {
        setObjectName(key);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(colour_)); }

private:
    QRgb colour_;
};

// White with a thin line under it.
class DskChromeCaption : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kChromeCaptionBorder));
    }
};

// The panel owns the layout and the brand lines, so they go when it is destroyed.
QWidget *chromeBrandPanel(QWidget *parent)
{
    auto *panel = new DskChromeFill(kChromeGreen, QStringLiteral("dsk-auth-brand"), parent);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 42, 0, 18); // the top strip is empty: no drag area here
    column->setSpacing(0);
    dskAddBrandColumn(*column, panel);
    return panel;
}

// The title cut with an ellipsis on one line.
class DskChromeTitle : public QLabel
{
public:
    DskChromeTitle(const QString &title, QWidget *parent) : QLabel(parent), full_(title)
    {
        setObjectName(QStringLiteral("dsk-auth-title"));
        setTextFormat(Qt::PlainText);
        QFont font;
        font.setFamilies(ovixFontFamilies());
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        setMinimumWidth(0);
        // Ignoring the width hint lets the layout squeeze the title below its full text width.
        // Without it a long title would hold the caption open and push at the buttons beside it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(title);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from full_ rather than from the text on show, so a title shortened in a narrow
        // window regains its letters when the window widens.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

} // namespace

DskAuthChromeGeometry dskAuthChromeGeometry(double width)
{
    const double brand = dskLoginBrandWidth(width);
    // The 48 leaves 24 on either side of the column until a limit applies. With 400 beside the
    // brand the column is 352 wide; with 600 the result of 552 is cut to 440; with 300 the result
    // of 252 is raised to 280, leaving 10 on either side.
    return {brand, std::clamp(width - brand - 48, 280.0, 440.0)};
}

DskAuthCloseButton::DskAuthCloseButton(DskPorts ports, QWidget *parent) : QAbstractButton(parent), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("dsk-auth-close"));
    setToolTip(QStringLiteral("关闭"));
    setAccessibleName(QStringLiteral("关闭"));
    setFixedSize(kWidth, kHeight);
    connect(this, &QAbstractButton::clicked, this, [this] { closeToTray(); });
}

void DskAuthCloseButton::closeToTray()
{
    // Without a chrome port the click does nothing. The frame is looked up at the click, so it
    // reflects the window as it is then.
    if (ports_.chrome)
        ports_.chrome->closeToTray(DskWindowChrome::frameOf(this));
}

void DskAuthCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        painter.fillRect(rect(), QColor(0, 0, 0, 16));
    const QColor grey = QColor::fromRgba(kChromeGrey);
    paintCaptionGlyph(painter, CaptionGlyph::close, QRectF(rect()).center(), grey, grey);
}

DskAuthChrome::DskAuthChrome(const OvixTheme &theme, const QString &title, int step, std::optional<DskPorts> ports,
                             bool macos, QWidget *parent)
    : AuthFlowShell(theme, step, parent), macos_(macos)
{
    setObjectName(QStringLiteral("dsk-auth-chrome"));

    brand_ = chromeBrandPanel(this);
    form_ = new DskChromeFill(kSignInFormBackground, QStringLiteral("dsk-auth-form"), this);
    caption_ = new DskChromeCaption(form_);
    caption_->setObjectName(QStringLiteral("dsk-auth-caption"));
    auto *row = new QHBoxLayout(caption_);
    // The bottom pixel is kept free for the line the caption paints there, which is also why the
    // back button is one pixel lower in height than the caption.
    row->setContentsMargins(4, 0, 0, 1);
    row->setSpacing(4);
    auto *backButton = new AuthBackButton(QColor::fromRgba(kChromeGrey), 18, QSize(40, kCaptionHeight - 1), caption_);
    connect(backButton, &QAbstractButton::clicked, this, [this] { runBack(); });
    row->addWidget(backButton);
    row->addWidget(new DskChromeTitle(title, caption_), 1);
    // The button needs both the window and the tray port; without either, the caption ends with
    // the title.
    if (ports && ports->window && ports->tray)
        row->addWidget(new DskAuthCloseButton(*ports, caption_));
    // Once the column is a child of the form panel, its geometry is measured from that panel's
    // left edge and not from the whole chrome's.
    column()->setParent(form_);
}

void DskAuthChrome::paintEvent(QPaintEvent *)
{
    // Painted rather than set as the palette's window colour, which the form's children inherit.
    QPainter(this).fillRect(rect(), QColor::fromRgba(kChromeGreen));
}

void DskAuthChrome::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the geometry set by layOut is the one that stays.
    AuthFlowShell::resizeEvent(event);
    layOut();
}

void DskAuthChrome::layOut()
{
    const DskAuthChromeGeometry geometry = dskAuthChromeGeometry(width());
    const int brand = qRound(geometry.brandWidth);
    brand_->setGeometry(0, 0, brand, height());
    // The form starts at the rounded brand width and takes the rest, so rounding leaves no gap or
    // overlap between the panels.
    form_->setGeometry(brand, 0, width() - brand, height());
    caption_->setGeometry(0, 0, form_->width(), kCaptionHeight);
    const int column = qRound(geometry.columnWidth);
    // The local variable hides the method of the same name, hence this->. In a form 600 wide, a
    // column of 440 starts at 80.
    this->column()->setGeometry((form_->width() - column) / 2, kCaptionHeight, column, height() - kCaptionHeight);
}

} // namespace orvane
