/*
 * Shows a coloured glyph from an SVG resource in a fixed square and hides it from assistive tools.
 * One table maps a glyph to two names, and from these come the object name, the printed name and
 * the resource path. The constructor loads the image through that path and, the first time an icon
 * is built, registers an accessibility factory for the whole process. Painting then only renders
 * the loaded image into the square.
 */
#include "ui/kit/ovix_color_icon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QSvgRenderer>

namespace orvane {
namespace {

// The two names differ where a glyph has more than one word: groupAdd is the value name, group_add
// the file name. Both point at string literals, so nothing has to be freed.
struct OvixColorGlyphNames
{
    const char *value;
    const char *file;
};

// A new glyph needs a case here, or it falls through to the album image at the end.
OvixColorGlyphNames ovixColorGlyphNames(OvixColorGlyph glyph)
{
    switch (glyph) {
    case OvixColorGlyph::album:
        return {"album", "album"};
    case OvixColorGlyph::chat:
        return {"chat", "chat"};
    case OvixColorGlyph::emoji:
        return {"emoji", "emoji"};
    case OvixColorGlyph::feedback:
        return {"feedback", "feedback"};
    case OvixColorGlyph::group:
        return {"group", "group"};
    case OvixColorGlyph::groupAdd:
        return {"groupAdd", "group_add"};
    case OvixColorGlyph::heartFill:
        return {"heartFill", "heart_fill"};
    case OvixColorGlyph::image:
        return {"image", "image"};
    case OvixColorGlyph::info:
        return {"info", "info"};
    case OvixColorGlyph::keyboard:
        return {"keyboard", "keyboard"};
    case OvixColorGlyph::personAdd:
        return {"personAdd", "person_add"};
    case OvixColorGlyph::radar:
        return {"radar", "radar"};
    case OvixColorGlyph::settings:
        return {"settings", "settings"};
    case OvixColorGlyph::star:
        return {"star", "star"};
    case OvixColorGlyph::tag:
        return {"tag", "tag"};
    }
    return {"album", "album"};
}

// Decoration only: present in the tree but marked invisible, so assistive tools pass over it.
class OvixColorIconAccessible : public QAccessibleWidget
{
public:
    explicit OvixColorIconAccessible(QWidget *icon) : QAccessibleWidget(icon, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        // The base state is kept and only two flags are overridden, so the rest still reflects the
        // real widget.
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    // The answer is empty for every kind of text asked for, including name and description, even
    // if the widget has been given one.
    QString text(QAccessible::Text) const override { return {}; }
};

// Qt asks an installed factory about objects of other classes too. Returning null for those leaves
// them to the other factories and Qt's defaults. The cast relies on the icon class having its own
// meta-object.
QAccessibleInterface *ovixColorIconAccessible(const QString &, QObject *object)
{
    if (auto *icon = qobject_cast<OvixColorIcon *>(object))
        return new OvixColorIconAccessible(icon);
    return nullptr;
}

} // namespace

QString ovixColorGlyphValueName(OvixColorGlyph glyph)
{
    return QString::fromLatin1(ovixColorGlyphNames(glyph).value);
}

QString ovixColorGlyphName(OvixColorGlyph glyph)
{
    return QStringLiteral("OvixColorGlyph.") + ovixColorGlyphValueName(glyph);
}

QString ovixColorGlyphFile(OvixColorGlyph glyph)
{
    return QString::fromLatin1(ovixColorGlyphNames(glyph).file);
}

QString ovixColorGlyphAsset(OvixColorGlyph glyph)
{
    return QStringLiteral("assets/icons/color/") + ovixColorGlyphFile(glyph) + QStringLiteral(".svg");
}

// The side is settled before the renderer loads its file, and the renderer is a child of the icon,
// so it is deleted along with it.
OvixColorIcon::OvixColorIcon(OvixColorGlyph glyph, std::optional<int> size, QWidget *parent)
    : QWidget(parent), glyph_(glyph), side_(size.value_or(kDefaultSide)),
      renderer_(new QSvgRenderer(QStringLiteral(":/") + ovixColorGlyphAsset(glyph), this))
{
    // The accessibility factories are process-wide; ours is added with the first icon.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ovixColorIconAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("colorIcon-") + ovixColorGlyphValueName(glyph));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side_, side_);
}

OvixColorIcon::~OvixColorIcon() = default;

void OvixColorIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The image is scaled to the square whatever its own size, so a non-square drawing would be
    // stretched.
    renderer_->render(&painter, QRectF(0, 0, side_, side_));
}

} // namespace orvane

#include "moc_ovix_color_icon.cpp"
