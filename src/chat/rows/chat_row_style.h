#pragma once

#include <QColor>
#include <QFont>

namespace orvane {

class OvixTheme;

// The fonts and colours a row is laid out and painted with, taken once from the theme.
struct ChatRowStyle
{
    QFont body;   // message text
    QFont small;  // dividers, names, read labels, notices
    QFont title;  // card titles
    QFont footer; // 12-pixel captions
    QColor textPrimary;
    QColor textSecondary;
    QColor textHint;
    QColor accent;
    QColor danger;
    QColor neutralFill;
    QColor surface;
    QColor onAccent;
    QColor ownBubble;
    QColor peerBubble;
    QColor ownText;
    QColor peerText;
    QColor link;
    // The window's height, the room an image may take in height; 0 when unknown.
    double windowHeight = 0;

    static ChatRowStyle of(const OvixTheme &theme);
};

// The colour under a chat page's message list: a fixed light grey inside the desktop stage,
// the skin's chat ground elsewhere; both set the bubbles apart from what lies beneath them.
QColor chatListGround(const OvixTheme &theme, bool desktop);

} // namespace orvane
