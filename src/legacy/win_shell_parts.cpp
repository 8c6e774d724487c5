/*
 * Builds and paints the widgets the legacy shell is put together from. Constructors lay out the
 * children once, taking colours and sizes from the theme and from WinSkinSpec::parse(), while
 * several paint handlers ask for the skin again whenever they run. Colours are set through
 * palettes, and user actions leave as signals. Panes are different: they are made elsewhere, and
 * winPlaceInHost swaps them in and out of a host without deleting them.
 */
#include "legacy/win_shell_parts.h"

#include "desktop/shell/win_skin_spec.h"
#include "legacy/win_glyphs.h"
#include "legacy/win_thread_delegate.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and messages come from outside: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // A QLabel paints its text with WindowText by default, while entry fields use Text; setting
    // both makes the helper work for either.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void fillWith(QWidget *widget, const QColor &colour)
{
    // Without auto-fill a plain child widget does not paint its Window colour, and the palette
    // change below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// Keeps the family and other settings of the theme's role font but fixes its size in pixels, to
// match layouts that are also given in pixels.
QFont pixelFont(const OvixTheme &theme, OvixTextRole role, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = theme.font(role);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A pane button of the rail.
class WinRailButton final : public QAbstractButton
{
public:
    WinRailButton(WinNav pane, char16_t glyph, char16_t selectedGlyph, const QString &tip, const OvixTheme &theme,
                  QWidget *parent)
        : QAbstractButton(parent), pane_(pane), glyph_(glyph), selectedGlyph_(selectedGlyph), theme_(theme)
    {
        setToolTip(tip);
        // The button shows only an icon, so the tip also serves as the name that assistive tools
        // read out.
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
        // The checked state marks the current pane, but a click flips it too. Clicking the current
        // pane would leave it unchecked, so WinRail::show has to follow a choice to set all
        // buttons again.
        setCheckable(true);
    }
    WinNav pane() const { return pane_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WinSkinSpec &skin = WinSkinSpec::parse();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        double side = skin.softLook ? 44 : 40;
        const double radius = skin.softLook ? 16 : 10;
        // The selected box grows from 44 to 47.52 in the soft look, which still fits the fixed
        // height of 52.
        if (skin.softLook && selected)
            side *= 1.08;
        // Halving as a double keeps the box centred when the width or height is odd.
        const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        QColor glyph = theme_.colours().textSecondary;
        // On a dark rail the theme's text colour is replaced altogether: pale and slightly
        // transparent when not selected, dark on a mint box when selected.
        if (skin.darkRail) {
            glyph = selected ? QColor::fromRgba(0xFF1B4430) : QColor::fromRgba(0xFFE8F3E8);
            if (!selected)
                glyph.setAlphaF(0.78);
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(0xFF7CE0B8));
                p.drawRoundedRect(box, radius, radius);
            }
        } else if (selected) {
            glyph = QColor::fromRgba(0xFF2F6B49);
            // On a light rail the mark depends on the skin: c gets a filled box, a gets a bar on
            // the left edge. Other skins show selection by the glyph alone.
            if (skin.id == WinSkinId::c) {
                p.setPen(Qt::NoPen);
                p.setBrush(theme_.colours().accentSoft);
                p.drawRoundedRect(box, radius, radius);
            }
            if (skin.id == WinSkinId::a) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(0xFF2F6B49));
                // The bar is 3 wide and 18 high, centred vertically: with a height of 52 it runs
                // from 17 to 35.
                p.drawRect(QRectF(0, height() / 2.0 - 9, 3, 18));
            }
        }
        // The icon is placed from the centre of the box with a fixed size of 22, so it does not
        // grow when the selected box does.
        const QRectF icon(box.center() - QPointF(11, 11), QSizeF(22, 22));
        paintWinGlyph(p, selected ? selectedGlyph_ : glyph_, icon, glyph);
    }

private:
    WinNav pane_;
    char16_t glyph_;
    char16_t selectedGlyph_;
    OvixTheme theme_;
};

// The send control of the review composer (skin B: a mint box with a dark glyph).
class WinSendControl final : public QAbstractButton
{
public:
    explicit WinSendControl(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("win-sample-send"));
        setAccessibleName(QStringLiteral("发送"));
        setCursor(Qt::PointingHandCursor);
        // The same 40 as the composer's entry field, so the two line up in their row.
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WinSkinSpec &skin = WinSkinSpec::parse();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // This skin shows the word instead of the glyph and returns before the box is drawn.
        if (skin.id == WinSkinId::a) {
            p.setPen(QColor::fromRgba(0xFF2F6B49));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("发送"));
            return;
        }
        const bool soft = skin.softLook;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(soft ? 0xFF7CE0B8 : 0xFF2F6B49));
        p.drawRoundedRect(rect(), soft ? 18 : 10, soft ? 18 : 10);
        // A glyph of 20 inside a box of 40 leaves 10 on each side.
        QRectF glyph(10, 10, 20, 20);
        // For right-to-left layouts the painter is mirrored: x becomes 40 - x, so the glyph still
        // covers 10 to 30 but the arrow points left. The box is drawn earlier, and being symmetric
        // it needs no mirroring.
        if (layoutDirection() == Qt::RightToLeft) {
            p.translate(width(), 0);
            p.scale(-1, 1);
        }
        paintWinGlyph(p, WinGlyph::kSend, glyph, soft ? QColor::fromRgba(0xFF1B4430) : QColor(Qt::white));
    }
};

// A small badge. Being a QLabel gives it a size hint from its text, font and margins, while
// paintEvent draws the frame and the text itself without calling the base class.
class WinMockChipWidget final : public QLabel
{
public:
    explicit WinMockChipWidget(QWidget *parent) : QLabel(QStringLiteral("UI_MOCK"), parent)
    {
        setObjectName(QStringLiteral("win-mock-chip"));
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(11);
        setFont(font);
        setContentsMargins(6, 2, 6, 2);
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(0xFF5FA878), 1));
        p.setBrush(QColor::fromRgba(0xFFE8F3E8));
        // Insetting by half a pixel puts the 1 wide outline on pixel centres, so the widget's edge
        // does not cut it off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(QColor::fromRgba(0xFF1B4430));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One sample bubble (or the file chip).
class WinBubble final : public QWidget
{
public:
    WinBubble(const OvixTheme &theme, const WinMockMessage &message, double maxWidth, QWidget *parent)
        : QWidget(parent), theme_(theme), mine_(message.mine)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        if (message.fileName) {
            auto *row = new QHBoxLayout;
            // An empty widget that only reserves room for the file icon; paintEvent draws the icon
            // on the bubble itself. Its size and the margins above have to stay in step with the
            // rectangle used there.
            auto *icon = new QWidget(this);
            icon->setFixedSize(22, 22);
            icon->setObjectName(QStringLiteral("win-file-glyph"));
            row->addWidget(icon);
            auto *texts = new QVBoxLayout;
            texts->addWidget(plainLabel(*message.fileName, this));
            auto *mock = plainLabel(QStringLiteral("UI_MOCK"), this);
            setTextColour(mock, theme.colours().textHint);
            texts->addWidget(mock);
            row->addLayout(texts);
            column->addLayout(row);
            file_ = true;
        } else {
            auto *text = plainLabel(message.text, this);
            text->setWordWrap(true);
            text->setFont(pixelFont(theme, OvixTextRole::bodyMedium, 14));
            setTextColour(text, theme.colours().textPrimary);
            column->addWidget(text);
        }
        setMaximumWidth(int(maxWidth));
        // Maximum stops the layout from stretching a bubble past its size hint, so short texts
        // stay narrow, while long ones wrap at the maximum width and grow downwards.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WinSkinSpec &skin = WinSkinSpec::parse();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = skin.bubbleCornerRadius;
        QColor fill = theme_.pageBg;
        if (mine_) {
            if (skin.softLook) {
                QColor mint = QColor::fromRgba(0xFF7CE0B8);
                // Mixes 55% mint with 45% page colour, channel by channel. On a white page red
                // becomes 124 * 0.55 + 255 * 0.45, about 183. The result is opaque, so the shadow
                // does not show through it.
                fill = QColor::fromRgbF(mint.redF() * 0.55 + fill.redF() * 0.45, mint.greenF() * 0.55 + fill.greenF() * 0.45,
                                        mint.blueF() * 0.55 + fill.blueF() * 0.45);
            } else {
                fill = theme_.colours().accentSoft;
            }
        }
        if (skin.softLook) {
            // A soft shadow under the bubble.
            QColor shade = QColor::fromRgba(0xFF08170F);
            shade.setAlphaF(0.05);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            // Must be drawn before the bubble. The shadow reaches the bottom of the widget while
            // the bubble stops 3.5 above it, so only a thin strip remains visible.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, 0), r, r);
        }
        // Only the other side's bubble in a skin without the soft look gets an outline.
        p.setPen(!mine_ && !skin.softLook ? QPen(theme_.colours().divider, 1) : Qt::NoPen);
        p.setBrush(fill);
        // The 3.5 at the bottom is left free in all skins, even those that draw no shadow, so the
        // bubble's shape does not depend on the skin.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -3.5), r, r);
        if (file_)
            paintWinGlyph(p, WinGlyph::kFile, QRectF(12, 10, 22, 22), QColor::fromRgba(0xFF2F6B49));
    }

private:
    OvixTheme theme_;
    bool mine_;
    bool file_ = false;
};

} // namespace

WinFace::WinFace(WinAvatarSpec spec, QWidget *parent) : QWidget(parent), spec_(std::move(spec))
{
    setFixedSize(int(spec_.size), int(spec_.size));
}

void WinFace::setSpec(WinAvatarSpec spec)
{
    spec_ = std::move(spec);
    // A new spec may have another size. The update call is still needed, because setting the same
    // fixed size again does not cause a repaint.
    setFixedSize(int(spec_.size), int(spec_.size));
    update();
}

void WinFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintWinAvatar(p, WinSkinSpec::parse(), QRectF(rect()), spec_);
}

WinRail::WinRail(const OvixTheme &theme, QWidget *parent) : QWidget(parent)
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    setObjectName(QStringLiteral("win-rail"));
    setFixedWidth(int(skin.railWidth));
    fillWith(this, skin.darkRail ? QColor::fromRgba(0xFF1B4430) : theme.colours().barBg);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 12);
    column->setSpacing(0);
    // A placeholder face until WinRail::show supplies the real name and picture.
    own_ = new WinFace(WinAvatarSpec{QStringLiteral("我"), winNameSeed(QStringLiteral("我")), 36, false, false, {}}, this);
    own_->setObjectName(QStringLiteral("win-rail-me"));
    column->addWidget(own_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    struct Entry
    {
        WinNav pane;
        char16_t glyph, selected;
        QString tip, key;
    };
    for (const Entry &entry :
         {Entry{WinNav::chats, WinGlyph::kChats, WinGlyph::kChatsSelected, QStringLiteral("会话"), QStringLiteral("win-nav-chats")},
          Entry{WinNav::contacts, WinGlyph::kContacts, WinGlyph::kContactsSelected, QStringLiteral("联系人"),
                QStringLiteral("win-nav-contacts")},
          Entry{WinNav::me, WinGlyph::kMe, WinGlyph::kMeSelected, QStringLiteral("我"), QStringLiteral("win-nav-me")}}) {
        auto *button = new WinRailButton(entry.pane, entry.glyph, entry.selected, entry.tip, theme, this);
        button->setObjectName(entry.key);
        // The pane is copied into the lambda because the entry does not outlive the loop. Passing
        // `this` as context ends the connection when the rail is destroyed.
        connect(button, &QAbstractButton::clicked, this, [this, pane = entry.pane] { Q_EMIT chosen(pane); });
        buttons_.append(button);
        column->addWidget(button);
    }
    column->addStretch(1);
}

// Brings the whole rail in line with the given pane and account. setChecked does not emit clicked,
// so calling this never comes back as a `chosen` signal.
void WinRail::show(WinNav pane, const QString &ownName, const std::optional<QString> &ownAvatarUrl)
{
    own_->setSpec(WinAvatarSpec{ownName, winNameSeed(ownName), 36, false, false, ownAvatarUrl});
    own_->setToolTip(ownName);
    // The cast relies on buttons_ holding WinRailButton objects and nothing else, which is what
    // the constructor puts there.
    for (QAbstractButton *button : std::as_const(buttons_))
        button->setChecked(static_cast<WinRailButton *>(button)->pane() == pane);
}

// A vertical line: the width is fixed at 1 and the height is left to the layout.
WinRule::WinRule(QColor colour, QWidget *parent) : QWidget(parent), colour_(colour) { setFixedWidth(1); }

void WinRule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), colour_);
}

WinChatHeader::WinChatHeader(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("win-chat-header"));
    // The same height as winListHeader, so the two headers end on one line when placed side by
    // side.
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    // Face, title and subtitle all start blank; they are kept as members so that they can be
    // filled in for the open conversation.
    face_ = new WinFace(WinAvatarSpec{QString(), 0, 32, false, true, {}}, this);
    row->addWidget(face_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel(QString(), this);
    title_->setObjectName(QStringLiteral("win-chat-title"));
    title_->setFont(pixelFont(theme, OvixTextRole::titleMedium, 15, QFont::DemiBold));
    setTextColour(title_, theme.colours().textPrimary);
    subtitle_ = plainLabel(QString(), this);
    subtitle_->setObjectName(QStringLiteral("win-chat-subtitle"));
    subtitle_->setFont(pixelFont(theme, OvixTextRole::bodySmall, 12));
    setTextColour(subtitle_, theme.colours().textSecondary);
    // The equal stretches above and below keep the two text lines together in the vertical centre.
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void WinChatHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme_.pageBg);
    // The divider takes the last pixel row, y = 55 at the fixed height, and goes on after the
    // background so that it is not covered.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme_.colours().divider);
}

WinComposerStrip::WinComposerStrip(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    setObjectName(QStringLiteral("win-sample-composer"));
    auto *row = new QHBoxLayout(this);
    // The margins decide the height of the strip around its 40 high controls: 10 + 40 + 12 = 62 in
    // the soft look, 8 + 40 + 8 = 56 otherwise.
    row->setContentsMargins(12, skin.softLook ? 10 : 8, 12, skin.softLook ? 12 : 8);
    row->setSpacing(8);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("win-sample-field"));
    field_->setPlaceholderText(QStringLiteral("发消息"));
    field_->setFixedHeight(40);
    field_->setFrame(false);
    field_->setTextMargins(36, 0, 12, 0);
    fillWith(field_, skin.softLook ? theme.colours().neutralFill : theme.pageBg);
    row->addWidget(field_, 1);
    auto *send = new WinSendControl(this);
    // The click is only passed on as a signal; the text of the field is neither read nor cleared
    // here.
    connect(send, &QAbstractButton::clicked, this, &WinComposerStrip::sendTapped);
    row->addWidget(send);
}

void WinComposerStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme_.pageBg);
    // The divider is on the top edge here, towards the messages, while the chat header has its own
    // at the bottom.
    p.fillRect(QRect(0, 0, width(), 1), theme_.colours().divider);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect field = field_->geometry();
    paintWinGlyph(p, WinGlyph::kCompose, QRectF(field.left() + 10, field.center().y() - 9, 18, 18),
                  theme_.colours().textHint);
}

WinContactRow::WinContactRow(const OvixTheme &theme, const WinMockContact &contact, QWidget *parent)
    : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("win-sample-contact"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    // The seed comes from the name, so the same name gets the same seed here as in the sample
    // messages.
    row->addWidget(new WinFace(WinAvatarSpec{contact.name, winNameSeed(contact.name), 36, contact.team, false, {}}, this));
    auto *name = plainLabel(contact.name, this);
    setTextColour(name, theme.colours().textPrimary);
    row->addWidget(name, 1);
}

void WinContactRow::paintEvent(QPaintEvent *)
{
    // Only the divider is painted; the rest of the row shows whatever its parent draws.
    QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), theme_.colours().divider);
}

// Lays out the profile page in one of two variants: with `review` set it shows sample texts and
// the mock badge, otherwise the neutral ones. Both share the same layout and the same switch,
// which starts as switchOn.
WinMeForm::WinMeForm(const OvixTheme &theme, bool review, bool switchOn, QWidget *parent) : QWidget(parent)
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    setObjectName(QStringLiteral("win-me-form"));
    fillWith(this, theme.pageBg);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 28, 24, 24);
    auto *inner = new QWidget(this);
    inner->setMaximumWidth(480);
    // The content stays at the top centre, and its column gets no wider than 480 however large the
    // window is.
    outer->addWidget(inner, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    const QString letter = review ? QStringLiteral("评") : QStringLiteral("我");
    top->addWidget(new WinFace(WinAvatarSpec{letter, 1, 56, false, skin.id == WinSkinId::c, {}}, inner));
    auto *texts = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name = plainLabel(review ? QStringLiteral("评审访客") : QStringLiteral("我"), inner);
    name->setFont(pixelFont(theme, OvixTextRole::titleMedium, 17, QFont::DemiBold));
    setTextColour(name, theme.colours().textPrimary);
    nameRow->addWidget(name);
    if (review)
        nameRow->addWidget(winMockChip(inner));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto *subtitle = plainLabel(review ? QStringLiteral("UI_MOCK · 不进发布包") : skin.label.toString(), inner);
    setTextColour(subtitle, theme.colours().textSecondary);
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    column->addLayout(top);
    column->addSpacing(24);
    auto *card = new QWidget(inner);
    card->setObjectName(QStringLiteral("win-me-card"));
    fillWith(card, theme.colours().neutralFill);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    auto *alerts = plainLabel(QStringLiteral("新消息提示"), card);
    setTextColour(alerts, theme.colours().textPrimary);
    cardRow->addWidget(alerts, 1);
    auto *toggle = new QCheckBox(card);
    toggle->setObjectName(QStringLiteral("win-me-switch"));
    // The checkbox has no text of its own, because the caption is a separate label; without this
    // name assistive tools would find it unnamed.
    toggle->setAccessibleName(QStringLiteral("新消息提示"));
    // The state is set before the signal is connected, so building the form does not emit
    // switchFlipped.
    toggle->setChecked(switchOn);
    connect(toggle, &QCheckBox::toggled, this, &WinMeForm::switchFlipped);
    cardRow->addWidget(toggle);
    column->addWidget(card);
    column->addSpacing(12);
    auto *note = plainLabel(review ? QStringLiteral("示例开关走品牌关闭态。真实资料页在阶段 B 接入。")
                                   : QStringLiteral("资料与设置在阶段 B 接入。"),
                            inner);
    note->setWordWrap(true);
    setTextColour(note, theme.colours().textHint);
    column->addWidget(note);
}

// Takes 88 off the available width and keeps the result between 140 and 420: 200 gives 140, 400
// gives 312 and 600 gives 420.
double winBubbleMaxWidth(double available) { return qBound(140.0, available - 88, 420.0); }

WinSampleMessages::WinSampleMessages(const OvixTheme &theme, const WinMockThread &thread,
                                     const QList<WinMockMessage> &messages, QWidget *parent)
    : QWidget(parent)
{
    const WinSkinSpec &skin = WinSkinSpec::parse();
    setObjectName(QStringLiteral("win-sample-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(skin.softLook ? 14 : 10);
    // The stage is at least as wide as a 1024 window leaves it.
    const double maxWidth = winBubbleMaxWidth(1024 - skin.railWidth - 280 - 32);
    for (const WinMockMessage &message : messages) {
        if (message.isDivider()) {
            // Reading the label without a check relies on isDivider() being true only when one is
            // set.
            auto *label = plainLabel(*message.label, this);
            label->setAlignment(Qt::AlignCenter);
            setTextColour(label, theme.colours().textHint);
            column->addWidget(label);
            continue;
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *bubble = new WinBubble(theme, message, maxWidth, this);
        bubble->setObjectName(message.mine ? QStringLiteral("win-bubble-mine") : QStringLiteral("win-bubble-peer"));
        // A file message is announced by its file name, any other by its text.
        bubble->setAccessibleName(message.fileName.value_or(message.text));
        // The position of the stretch decides the side: in front it pushes the user's own bubble
        // and face to the right, behind it keeps the other side's to the left.
        if (message.mine) {
            row->addStretch(1);
            row->addWidget(bubble);
            // Top alignment keeps the face beside the first line when the bubble is tall.
            row->addWidget(new WinFace(WinAvatarSpec{QStringLiteral("我"), 0, 32, false, false, {}}, this), 0, Qt::AlignTop);
        } else {
            row->addWidget(new WinFace(WinAvatarSpec{thread.title, winNameSeed(thread.title), 32, thread.team, false, {}}, this),
                           0, Qt::AlignTop);
            row->addWidget(bubble);
            row->addStretch(1);
        }
        column->addLayout(row);
    }
    // Takes up the spare height, so a short conversation stays at the top instead of being spread
    // out.
    column->addStretch(1);
}

QWidget *winListHeader(const OvixTheme &theme, const QString &title, const QString &label, bool mockChip, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setFixedHeight(56);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 12, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1);
    auto *titleLabel = plainLabel(title, header);
    titleLabel->setFont(pixelFont(theme, OvixTextRole::titleMedium, 17, QFont::DemiBold));
    setTextColour(titleLabel, theme.colours().textPrimary);
    texts->addWidget(titleLabel);
    // Without a label no widget is added, and the stretches centre the title alone.
    if (!label.isEmpty()) {
        auto *skinLabel = plainLabel(label, header);
        skinLabel->setFont(pixelFont(theme, OvixTextRole::bodySmall, 11));
        setTextColour(skinLabel, theme.colours().textHint);
        texts->addWidget(skinLabel);
    }
    texts->addStretch(1);
    row->addLayout(texts);
    row->addStretch(1);
    if (mockChip)
        row->addWidget(winMockChip(header), 0, Qt::AlignVCenter);
    return header;
}

QLineEdit *winSearchBox(const OvixTheme &theme, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("win-search"));
    field->setPlaceholderText(QStringLiteral("搜索"));
    field->setAccessibleName(QStringLiteral("搜索"));
    field->setFixedHeight(36);
    field->setFrame(false);
    field->setTextMargins(12, 0, 12, 0);
    fillWith(field, WinSkinSpec::parse().softLook ? theme.pageBg : theme.colours().neutralFill);
    QPalette palette = field->palette();
    // A line edit paints its field with Base, so the Window colour set by fillWith is not enough;
    // both roles get the same colour.
    palette.setColor(QPalette::Base, WinSkinSpec::parse().softLook ? theme.pageBg : theme.colours().neutralFill);
    field->setPalette(palette);
    return field;
}

// Returns an empty label for the caller to fill. The key becomes its object name, and long texts
// wrap inside the pane.
QLabel *winCentredText(const OvixTheme &theme, const QString &key, QWidget *parent)
{
    auto *label = plainLabel(QString(), parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextColour(label, theme.colours().textSecondary);
    return label;
}

QWidget *winPhaseNote(const OvixTheme &theme, const QString &title, const QString &text)
{
    // Made without a parent, so the caller owns it until it is given one, for example by
    // winPlaceInHost.
    auto *note = new QWidget;
    note->setObjectName(QStringLiteral("win-phase-note"));
    fillWith(note, theme.pageBg);
    auto *column = new QVBoxLayout(note);
    column->addStretch(1);
    auto *titleLabel = plainLabel(title, note);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(pixelFont(theme, OvixTextRole::titleMedium, 16, QFont::DemiBold));
    column->addWidget(titleLabel);
    auto *textLabel = plainLabel(text, note);
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setFont(pixelFont(theme, OvixTextRole::bodySmall, 13));
    setTextColour(textLabel, theme.colours().textSecondary);
    column->addWidget(textLabel);
    column->addStretch(1);
    return note;
}

// The badge class is local to this source file, so callers get it as a plain QWidget.
QWidget *winMockChip(QWidget *parent) { return new WinMockChipWidget(parent); }

// Makes an empty container whose layout has no margins, so the pane put into it fills it
// completely. winPlaceInHost uses that layout without checking that it exists.
QWidget *winPaneHost(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return host;
}

// Makes `pane` the one widget shown in the host, or empties the host when it is null. Replaced
// panes are hidden but stay children of the host, so they keep their state and can be placed
// again.
void winPlaceInHost(QWidget *host, QWidget *pane)
{
    QLayout *layout = host->layout();
    // Goes backwards because removing an item moves the later ones down by one; counting upwards
    // would skip the item after each removal.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget *shown = layout->itemAt(i)->widget();
        if (shown && shown != pane) {
            layout->removeWidget(shown);
            // Leaving the layout does not hide a widget: it would stay visible at its old place,
            // over or under the new pane.
            shown->hide();
        }
    }
    if (!pane)
        return;
    // A pane already in the layout is left where it is, so asking for the current pane again does
    // not reparent it.
    if (layout->indexOf(pane) < 0) {
        pane->setParent(host);
        layout->addWidget(pane);
    }
    // Needed on both paths: setParent hides a widget, and a pane that was replaced earlier was
    // hidden above.
    pane->show();
}

} // namespace orvane

#include "moc_win_shell_parts.cpp"
