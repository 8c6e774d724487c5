#pragma once

class QColor;
class QPainter;
class QRect;

namespace orvane {

// Which page the main window is about to show.
enum class DskFirstPage { SignIn, Shell };

// The main window's frame before its first page is built: that page's large panels in their own
// colours, so the page comes in over a frame that already looks like it. The sign-in window's
// brand panel, form and caption; the shell's rail, with the rest in the page colour.
void paintDskFirstFrame(QPainter &painter, const QRect &window, DskFirstPage page, const QColor &pageColour);

} // namespace orvane
