/*
 * Watches and operates an X display from outside the program under test. It holds two connections:
 * an xcb one for finding windows, noticing maps, reading pixels and setting focus, and an Xlib
 * one, loaded at run time, through which XTEST fakes the mouse and keyboard. Methods do nothing or
 * return an empty result when the connection they need is absent. Some calls depend on earlier
 * ones: topWindow() picks the window focusTopWindow() uses, and forgetMaps() starts a new watch
 * for windowMapped(). Faked keys go to whichever window has the focus, so focus is set before
 * typing.
 */
#include "x_probe.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <xcb/xcb.h>

namespace orvane::bench {

XProbe::XProbe(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect() returns an object even on failure, and that object must still be released.
    // connection_ is left unset, and XTEST is not loaded.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    screen_ = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // Asks the root window to report changes to its direct children. Without this no map event
    // would arrive and windowMapped() could not succeed.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    // Requests are buffered, so the flush makes the selection take effect now and not at some
    // later request.
    xcb_flush(connection_);
    loadXTest(display);
}

XProbe::~XProbe()
{
    // The display is closed while libX11 is still loaded, since closeDisplay points into it.
    if (xtest_.display)
        xtest_.closeDisplay(xtest_.display);
    if (xtest_.library)
        dlclose(xtest_.library);
    if (xtest_.x11)
        dlclose(xtest_.x11);
    if (connection_)
        xcb_disconnect(connection_);
}

void XProbe::loadXTest(const QString &display)
{
    // No development headers for XTEST here: the few calls are declared by hand and loaded.
    xtest_.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtest_.library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xtest_.x11 || !xtest_.library)
        return;
    // Nothing checks these signatures against the libraries, so they must match the C prototypes
    // exactly: a KeySym is an unsigned long, a KeyCode an unsigned char.
    auto *open = reinterpret_cast<void *(*)(const char *)>(dlsym(xtest_.x11, "XOpenDisplay"));
    xtest_.keycodeOf = reinterpret_cast<unsigned char (*)(void *, unsigned long)>(dlsym(xtest_.x11, "XKeysymToKeycode"));
    xtest_.sync = reinterpret_cast<int (*)(void *, int)>(dlsym(xtest_.x11, "XSync"));
    xtest_.closeDisplay = reinterpret_cast<int (*)(void *)>(dlsym(xtest_.x11, "XCloseDisplay"));
    xtest_.fakeKey =
        reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(xtest_.library, "XTestFakeKeyEvent"));
    xtest_.fakeMotion = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(
        dlsym(xtest_.library, "XTestFakeMotionEvent"));
    xtest_.fakeButton =
        reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(xtest_.library, "XTestFakeButtonEvent"));
    // All or nothing: the display is opened only when each function was found, so a non-null
    // display means that the pointers can be called. The input methods test only that.
    if (!open || !xtest_.fakeButton || !xtest_.keycodeOf || !xtest_.sync || !xtest_.closeDisplay || !xtest_.fakeKey || !xtest_.fakeMotion)
        return;
    const QByteArray name = display.toLocal8Bit();
    xtest_.display = open(name.constData());
}

// Chooses by visible area, not by stacking order: the largest viewable child of the root wins, and
// of two equal ones the lower in the stack is kept.
std::optional<QRect> XProbe::topWindow()
{
    if (!connection_)
        return std::nullopt;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree)
        return std::nullopt;
    std::optional<QRect> best;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
        // A window can vanish between the tree query and this one; the reply is then null and the
        // window is skipped.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
        if (!geometry)
            continue;
        // Only what is on the screen can be read back.
        const QRect rect = QRect(geometry->x, geometry->y, geometry->width, geometry->height) & screen_;
        std::free(geometry);
        // The size is taken after clipping to the screen: an 800-pixel-wide window at x = 1880 on
        // a 1920-pixel screen has 40 columns left and is passed over.
        if (rect.width() < 64 || rect.height() < 64)
            continue;
        if (!best || rect.width() * rect.height() > best->width() * best->height()) {
            best = rect;
            // Remembered for focusTopWindow(), which has no target until a call here has found a
            // window.
            top_ = children[i];
        }
    }
    std::free(tree);
    return best;
}

void XProbe::forgetMaps()
{
    if (!connection_)
        return;
    // A round trip first: every event of what happened before is then in hand.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // The queued events are dropped unread, so a window mapped earlier cannot satisfy the next
    // windowMapped().
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
        std::free(event);
    mapped_ = false;
}

// Once true, the answer stays true until forgetMaps(). Otherwise it waits at most once, up to ms,
// and can return false early if something other than a fitting map arrives; callers that want
// longer call again.
bool XProbe::windowMapped(int ms)
{
    if (!connection_ || mapped_)
        return mapped_;
    // The queue is looked at before the socket: an event may already have been read in while xcb
    // waited for a reply, and poll() would not report it.
    xcb_generic_event_t *event = xcb_poll_for_event(connection_);
    if (!event) {
        pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
        if (::poll(&wait, 1, ms) > 0)
            event = xcb_poll_for_event(connection_);
    }
    for (; event; event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            // The event carries no size, so the geometry is asked for; the reply is null if the
            // window has already gone.
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, map->window), nullptr);
            // Qt maps small helper windows of its own; the page's window is the large one.
            if (geometry && geometry->width >= 64 && geometry->height >= 64)
                mapped_ = true;
            std::free(geometry);
        }
        std::free(event);
    }
    return mapped_;
}

QImage XProbe::grab(const QRect &area)
{
    if (!connection_ || area.isEmpty())
        return {};
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    // The server refuses an area that reaches outside the root window, which ends here as a null
    // image.
    if (!image)
        return {};
    // A 24-bit screen comes as 32 bits a pixel, the layout of QImage::Format_RGB32.
    const int bytes = xcb_get_image_data_length(image);
    QImage out;
    // The length is checked before the pixels are wrapped: 100 by 50 needs 20,000 bytes. The
    // QImage only borrows the reply's buffer, so copy() must run before the reply is freed. Other
    // depths give a null image.
    if (image->depth == 24 && bytes >= area.width() * area.height() * 4)
        out = QImage(xcb_get_image_data(image), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                  .copy();
    std::free(image);
    return out;
}

// Reads four one-pixel rows at one to four fifths of the height, far less data than the full area:
// for y = 0 and height 1000 they are rows 200, 400, 600 and 800. One unreadable row makes the
// whole sample null.
QImage XProbe::sample(const QRect &area)
{
    QImage rows(area.width(), 4, QImage::Format_RGB32);
    for (int part = 1; part <= 4; ++part) {
        const QImage row = grab(QRect(area.x(), area.y() + area.height() * part / 5, area.width(), 1));
        if (row.isNull())
            return {};
        // Both images are RGB32, four bytes a pixel, so a row can be copied whole.
        std::memcpy(rows.scanLine(part - 1), row.constScanLine(0), std::size_t(area.width()) * 4);
    }
    return rows;
}

bool XProbe::painted(const QRect &area)
{
    const QImage rows = sample(area);
    if (rows.isNull())
        return false;
    // Counts pixels that are not pure black; the mask drops the unused top byte, which carries no
    // colour.
    qsizetype lit = 0;
    for (int y = 0; y < rows.height(); ++y) {
        const auto *pixels = reinterpret_cast<const quint32 *>(rows.constScanLine(y));
        for (int x = 0; x < rows.width(); ++x)
            lit += (pixels[x] & 0xffffffu) != 0 ? 1 : 0;
    }
    // Strictly more than half must be lit: of 4 rows by 1000 pixels, 2001 pass and 2000 do not.
    return lit * 2 > qsizetype(rows.width()) * rows.height();
}

void XProbe::focusTopWindow()
{
    if (!connection_ || !top_)
        return;
    // If the window later goes away, focus falls back to whatever is under the pointer.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, top_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void XProbe::focusWindowAt(int x, int y)
{
    if (!connection_)
        return;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    // Children come bottom to top: the last one under the point is the one the user sees.
    xcb_window_t hit = 0;
    // The loop runs to the end without a break, so a higher window under the point replaces a
    // lower one. The 64-pixel minimum keeps small helper windows from taking the focus.
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_geometry_reply_t *geometry =
            viewable ? xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr) : nullptr;
        if (geometry && QRect(geometry->x, geometry->y, geometry->width, geometry->height).contains(x, y)
            && geometry->width >= 64 && geometry->height >= 64)
            hit = children[i];
        std::free(geometry);
    }
    std::free(tree);
    // A point over the bare root leaves the focus where it was.
    if (!hit)
        return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, hit, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void XProbe::moveTo(int x, int y)
{
    if (!xtest_.display)
        return;
    // Screen -1 means the one the pointer is on. The sync returns only after the server has
    // handled the move, and its 0 keeps queued events.
    xtest_.fakeMotion(xtest_.display, -1, x, y, 0);
    xtest_.sync(xtest_.display, 0);
}

void XProbe::tap(unsigned long keysym)
{
    if (!xtest_.display)
        return;
    // No modifier is pressed, so this suits keys such as Tab or Return; a shifted character needs
    // typeText().
    const unsigned char code = xtest_.keycodeOf(xtest_.display, keysym);
    xtest_.fakeKey(xtest_.display, code, 1, 0);
    xtest_.fakeKey(xtest_.display, code, 0, 0);
    xtest_.sync(xtest_.display, 0);
}

void XProbe::click(int x, int y)
{
    if (!xtest_.display)
        return;
    // A faked button acts at the pointer's position, so the move has to come first; 1 is the left
    // button, pressed and then released.
    moveTo(x, y);
    xtest_.fakeButton(xtest_.display, 1, 1, 0);
    xtest_.fakeButton(xtest_.display, 1, 0, 0);
    xtest_.sync(xtest_.display, 0);
}

void XProbe::typeText(const QString &text)
{
    if (!xtest_.display)
        return;
    // Latin-1 keysyms are the characters themselves; these need Shift on a US keyboard.
    static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
    const unsigned char shift = xtest_.keycodeOf(xtest_.display, 0xffe1); // Shift_L
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Characters outside printable ASCII are skipped silently, line breaks and tabs included.
        if (u < 0x20 || u > 0x7e)
            continue;
        // "A" presses Shift, then the key of "a"; "a" goes without Shift. Shift is released after
        // each character, so it does not carry over to the next.
        const bool needsShift = c.isUpper() || shifted.contains(c);
        const unsigned char code = xtest_.keycodeOf(xtest_.display, c.isUpper() ? c.toLower().unicode() : u);
        if (needsShift)
            xtest_.fakeKey(xtest_.display, shift, 1, 0);
        xtest_.fakeKey(xtest_.display, code, 1, 0);
        xtest_.fakeKey(xtest_.display, code, 0, 0);
        if (needsShift)
            xtest_.fakeKey(xtest_.display, shift, 0, 0);
    }
    // One sync after the whole text is enough, as the server handles a connection's requests in
    // order.
    xtest_.sync(xtest_.display, 0);
}

} // namespace orvane::bench
