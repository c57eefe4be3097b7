/*
 * Runs a private virtual X server with a window manager on it, then inspects and drives that
 * desktop as a user would. Start must succeed before any other call, since the rest use the shared
 * display connection without checking it. Queries read window properties that the window manager
 * and the programs publish, mostly through WindowList. Input goes in as synthetic XTEST events,
 * and each input call ends in Sync, so the server has taken the events in when it returns, though
 * programs may not yet have reacted.
 */
#include "XDesktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace kx9outside {
namespace {

// Windows come and go while the tests look at them: a request about one that has gone is
// answered with an error, which is no reason to end the test program.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value. The call that failed still reports it through its own result, which
    // is what the queries below check.
    return 0;
}

// The full path of a program on the search path; empty when there is none.
std::string FindProgram(const std::string& name) {
    std::istringstream path(Env("PATH").empty() ? "/usr/bin:/bin" : Env("PATH"));
    for (std::string dir; std::getline(path, dir, ':');) {
        // An empty entry means the current directory, as in the shell: "/usr/bin::/bin" tries
        // "./Xvfb" second.
        const std::string file = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
    }
    return {};
}

// Returns the line with its newline, or an empty string on timeout, end of file or a read error; a
// partial line is dropped. Reading one byte at a time lets poll guard each read, so none blocks
// past the deadline.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time check above decides
        // whether to give up.
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return {};
        line += c;
    }
    return line;
}

} // namespace

CXDesktop::~CXDesktop() {
    // The connection closes while the server still runs: Xlib ends the whole process when it finds
    // its server gone.
    if (display_) XCloseDisplay(display_);
    wm_.Kill();
    server_.Kill();
}

// On failure the reason is in *error, which must not be null. Whatever was already started or
// opened stays in the members for the destructor to clean up.
bool CXDesktop::Start(const std::string& folder, std::string* error) {
    const std::string server = FindProgram("Xvfb");
    const std::string wm = FindProgram("openbox");
    if (server.empty() || wm.empty()) {
        *error = "Xvfb and openbox are needed: bash scripts/setup test installs them";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The server picks a free display and writes its number to the pipe once it listens.
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    const bool started = server_.Start(
        server, {"-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
        {"PATH=" + Env("PATH")}, folder + "/xvfb.log", fds[1], error);
    ::close(fds[1]);
    // This process has closed its own write end, so a server that dies early gives end of file
    // here instead of a full 60-second wait.
    const std::string number = started ? ReadLine(fds[0], std::chrono::seconds(60)) : "";
    ::close(fds[0]);
    if (!started) return false;
    if (number.empty()) {
        *error = "Xvfb did not report its display (see " + folder + "/xvfb.log)";
        return false;
    }
    // ReadLine keeps the newline, so "99\n" becomes ":99".
    display_name_ = ":" + number.substr(0, number.size() - 1);
    // The handler is global to the process and replaces Xlib's default, which prints the error and
    // exits.
    XSetErrorHandler(IgnoreXError);
    display_ = XOpenDisplay(display_name_.c_str());
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!display_ || !XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
        *error = "cannot open display " + display_name_ + " with the XTEST extension";
        return false;
    }
    // The window manager reads no configuration of the user's.
    if (!wm_.Start(wm, {"--sm-disable"},
                   {"PATH=" + Env("PATH"), "DISPLAY=" + display_name_, "HOME=" + folder,
                    "XDG_CONFIG_HOME=" + folder + "/.config",
                    "XDG_CACHE_HOME=" + folder + "/.cache"},
                   folder + "/wm.log", -1, error))
        return false;
    // It is ready once it names its check window on the root, as the desktop standard has it.
    const bool ready = WaitUntil([&] {
        // The root property alone proves little, as it can name a window that no longer exists.
        // The named window must carry the property too; if it is gone, the second list is empty.
        const std::vector<unsigned long> check =
            WindowList(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
        return !check.empty() && !WindowList(check[0], "_NET_SUPPORTING_WM_CHECK").empty();
    });
    if (!ready) *error = "the window manager did not start (see " + folder + "/wm.log)";
    return ready;
}

unsigned long CXDesktop::Atom(const char* name) {
    return XInternAtom(display_, name, False);
}

// Reads any property made of 32-bit items, be they windows, atoms or numbers, up to 4096 of them.
// A missing property, another format or a vanished window all give an empty list.
std::vector<unsigned long> CXDesktop::WindowList(unsigned long window, const char* property) {
    std::vector<unsigned long> list;
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, Atom(property), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        list.assign(items, items + count);
    }
    if (data) XFree(data);
    return list;
}

std::string CXDesktop::Title(unsigned long window) {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts four-byte units, so at most 4096 bytes of title are read.
    if (XGetWindowProperty(display_, window, Atom("_NET_WM_NAME"), 0, 1024, False,
                           Atom("UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // Older programs set just WM_NAME, which XFetchName reads.
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name) title = name;
        if (name) XFree(name);
    }
    return title;
}

std::vector<SXWindow> CXDesktop::Windows() {
    std::vector<SXWindow> windows;
    const Window root = DefaultRootWindow(display_);
    auto add = [&](unsigned long id, bool managed) {
        XWindowAttributes a{};
        // The window may have gone since it was listed; it is then left out.
        if (!XGetWindowAttributes(display_, id, &a)) return;
        // Children of the root count here when they are shown and bypass the window manager, as
        // menus and tooltips do.
        if (!managed && (!a.override_redirect || a.map_state != IsViewable)) return;
        SXWindow w;
        w.id = id;
        w.managed = managed;
        w.viewable = a.map_state == IsViewable;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which may be a frame, so the
        // client's origin is translated to root coordinates.
        XTranslateCoordinates(display_, id, root, 0, 0, &x, &y, &child);
        w.rect = QRect(x, y, a.width, a.height);
        w.frame = w.rect;
        const std::vector<unsigned long> extents = WindowList(id, "_NET_FRAME_EXTENTS");
        // The extents come as left, right, top, bottom. A 400x300 client at (101,120) with extents
        // 1, 1, 20, 5 gets a 402x325 frame at (100,100).
        if (extents.size() == 4)
            w.frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        const std::vector<unsigned long> pid = WindowList(id, "_NET_WM_PID");
        w.pid = pid.empty() ? 0 : int(pid[0]);
        w.title = Title(id);
        const std::vector<unsigned long> state = WindowList(id, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            const unsigned long atom = Atom(name);
            for (unsigned long s : state)
                if (s == atom) return true;
            return false;
        };
        // A window stretched in one direction alone does not count as maximised.
        w.maximised = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
        windows.push_back(w);
    };
    for (unsigned long id : WindowList(root, "_NET_CLIENT_LIST"))
        add(id, true);
    Window parent = 0, rootReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            add(children[i], false);
        if (children) XFree(children);
    }
    return windows;
}

unsigned long CXDesktop::ActiveWindow() {
    const std::vector<unsigned long> active =
        WindowList(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active[0];
}

std::vector<unsigned long> CXDesktop::Stacking() {
    return WindowList(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING");
}

// Asks the window manager to close the window and does not wait for it to go.
void CXDesktop::CloseWindow(unsigned long id) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = Atom("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // from a pager: the user's own request
    // The message goes to the root with these masks because the window manager listens there for
    // such requests.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Sync();
}

// Takes names joined by "+": "ctrl+shift+t" presses Control_L, Shift_L and t in that order, then
// releases them in reverse. Since "+" separates, the plus key itself is written "plus".
void CXDesktop::Key(const std::string& keys) {
    std::vector<unsigned int> codes;
    std::istringstream parts(keys);
    for (std::string part; std::getline(parts, part, '+');) {
        const char* name = part == "ctrl"    ? "Control_L"
                           : part == "alt"   ? "Alt_L"
                           : part == "shift" ? "Shift_L"
                                             : part.c_str();
        const KeySym sym = XStringToKeysym(name);
        // A name without a key is stored as 0 and skipped in both loops, while the other keys are
        // still sent.
        codes.push_back(sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym));
    }
    for (unsigned int code : codes)
        if (code) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (*it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    Sync();
}

void CXDesktop::Type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const char c : text) {
        // The printable ASCII characters are their own key symbols.
        const KeySym sym = KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // Characters with no key are skipped. A newline is one, as its code is not the Return
        // symbol.
        if (!code) continue;
        // Level 0 is the key's unshifted symbol. "a" and "A" share a key whose level 0 is "a", so
        // "A" differs and needs Shift.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    Sync();
}

void CXDesktop::Click(QPoint at, int button, int count) {
    // Screen -1 means the one the pointer is on. With a count of 0 the pointer just moves; with 2
    // the clicks follow without a pause, making a double click.
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
        XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    }
    Sync();
}

QImage CXDesktop::Screenshot() {
    // The area matches the screen size given to the server in Start; one reaching beyond the
    // screen would be refused.
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) return {};
    QImage shot(image->width, image->height, QImage::Format_RGB32);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            // A 24-bit true-colour screen: red, green and blue in their masks' bytes.
            const unsigned long p = XGetPixel(image, x, y);
            // For example, 0x336699 splits into red 0x33, green 0x66 and blue 0x99.
            shot.setPixel(x, y,
                          qRgb(int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8),
                               int(p & image->blue_mask)));
        }
    XDestroyImage(image);
    return shot;
}

void CXDesktop::Sync() {
    // Waits until the server has handled all requests sent so far; False keeps queued events
    // rather than discarding them.
    XSync(display_, False);
}

} // namespace kx9outside
