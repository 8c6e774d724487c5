#pragma once

#include "ui/theme/ovix_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvane {

// What one hold page puts into the common frame.
struct HoldFrame
{
    QString pageKey;
    QColor iconColour;
    char16_t icon = 0;
    QString title;
    QString titleKey;
    QString hint;
    QString hintKey;
    QString reason;
    bool backAllowed = true;
};

// The frame of the hold pages: on the page background, a centred column at most the portrait
// width (scrolling when it does not fit) with the brand, the icon, title, hint, the hold's
// reason and the page's action area.
class HoldScaffold : public QWidget
{
public:
    static constexpr int kLockupSize = 48;
    static constexpr int kIconSize = 40;

    HoldScaffold(const OvixTheme &theme, const HoldFrame &frame, QWidget *parent = nullptr);

    // Places the page's controls under the reason.
    void setActionArea(QWidget *actionArea);
    // Puts the window's own chrome around the page's content (a frameless window has no system
    // caption): `frame` is given the content and returns the widget that takes its place.
    void frameContent(const std::function<QWidget *(QWidget *content)> &frame);

    // Whether back navigation may leave the page; a ban can only be replaced.
    bool backAllowed() const { return backAllowed_; }
    QWidget *column() const { return column_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor pageBg_;
    bool backAllowed_;
    QVBoxLayout *outer_;
    QWidget *content_;
    QWidget *column_;
    QVBoxLayout *items_;
};

// A label for the hold pages: plain text (reasons come from the server), wrapped, centred.
QLabel *holdLabel(const QString &text, const QFont &font, const QColor &colour, const QString &key, QWidget *parent = nullptr);

} // namespace orvane
