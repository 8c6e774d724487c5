#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

struct xcb_connection_t;

namespace orvane::bench {

// The benchmark's view of the X server the measured programs draw on, from outside them: which
// top-level window is up, whether it has been painted (Xvfb's root is black, so a window that
// has not drawn yet shows black), its pixels, and the user's keys and pointer through the XTEST
// extension (libXtst, loaded at run time).
class XProbe
{
public:
    explicit XProbe(const QString &display);
    ~XProbe();
    XProbe(const XProbe &) = delete;
    XProbe &operator=(const XProbe &) = delete;

    bool ok() const { return connection_ != nullptr; }
    bool canType() const { return xtest_.display != nullptr; }

    // The largest viewable top-level window (helper windows of a few pixels are left out).
    std::optional<QRect> topWindow();

    // Maps of top-level windows as the server reports them (MapNotify on the root), so that the
    // moment a window became viewable is seen without polling the window tree. Forgets the maps
    // reported so far; a run starts with this.
    void forgetMaps();
    // Waits up to `ms` for a report; whether a top-level window of at least 64x64 was mapped
    // since forgetMaps().
    bool windowMapped(int ms);
    // Whether most of the rectangle is no longer the black root: sampled on a few rows.
    bool painted(const QRect &area);
    // The few rows painted() reads, to tell one frame from the next.
    QImage sample(const QRect &area);
    QImage grab(const QRect &area);

    // Gives the keyboard to the window topWindow() last found, as a window manager does when
    // the user clicks it: without one Qt takes no keys (it ignores focus that follows the pointer).
    void focusTopWindow();
    // The same for the uppermost top-level window under this point of the screen.
    void focusWindowAt(int x, int y);
    void moveTo(int x, int y);
    // One press and release of the key with this keysym (X11/keysymdef.h).
    void tap(unsigned long keysym);
    // A left click at this point of the screen.
    void click(int x, int y);
    // Types printable ASCII as a US keyboard does, with Shift where the character needs it.
    void typeText(const QString &text);

private:
    struct XTest
    {
        void *library = nullptr;
        void *x11 = nullptr;
        void *display = nullptr;
        int (*fakeKey)(void *, unsigned int, int, unsigned long) = nullptr;
        int (*fakeMotion)(void *, int, int, int, unsigned long) = nullptr;
        int (*fakeButton)(void *, unsigned int, int, unsigned long) = nullptr;
        unsigned char (*keycodeOf)(void *, unsigned long) = nullptr;
        int (*sync)(void *, int) = nullptr;
        int (*closeDisplay)(void *) = nullptr;
    };
    void loadXTest(const QString &display);

    xcb_connection_t *connection_ = nullptr;
    unsigned int root_ = 0;
    unsigned int top_ = 0;
    QRect screen_;
    bool mapped_ = false;
    XTest xtest_;
};

} // namespace orvane::bench
