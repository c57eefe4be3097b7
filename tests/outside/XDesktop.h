#pragma once
// A virtual X desktop for the outside tests: an Xvfb server on a free display with a window
// manager, and a connection that looks at its windows and types and clicks as a user does
// (through the XTEST extension).

#include "Process.h"

#include <QImage>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace kx9outside {

// A window of the desktop as a user sees it.
struct SXWindow {
    unsigned long id = 0;
    int pid = 0;           // the owner's _NET_WM_PID, 0 when it names none
    std::string title;     // _NET_WM_NAME, else WM_NAME
    QRect rect;            // the client area in screen pixels
    QRect frame;           // with the window manager's frame
    bool viewable = false; // mapped, and so are its parents
    bool managed = false;  // in the window manager's client list (else override-redirect)
    bool maximised = false;
};

class CXDesktop {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

    CXDesktop() = default;
    CXDesktop(const CXDesktop&) = delete;
    CXDesktop& operator=(const CXDesktop&) = delete;
    ~CXDesktop();

    // Starts the server and the window manager, logs in folder; false with the reason.
    bool Start(const std::string& folder, std::string* error);
    const std::string& DisplayName() const { return display_name_; }

    // The windows that are shown: the managed ones and the override-redirect ones (menus,
    // splash screens) of the screen.
    std::vector<SXWindow> Windows();
    unsigned long ActiveWindow();
    // The managed windows in the window manager's stacking order, bottom first.
    std::vector<unsigned long> Stacking();
    // Asks the window manager to close the window, as its close box does.
    void CloseWindow(unsigned long id);

    // Keys as "ctrl+shift+s", "alt+t", "Return", "Delete", "n": modifiers are pressed first and
    // let go last.
    void Key(const std::string& keys);
    // Types printable ASCII text as the keys that give it, with Shift where they need it.
    void Type(const std::string& text);
    void Click(QPoint at, int button = 1, int count = 1);
    QImage Screenshot();

private:
    unsigned long Atom(const char* name);
    std::vector<unsigned long> WindowList(unsigned long window, const char* property);
    std::string Title(unsigned long window);
    void Sync();

    CProcess server_;
    CProcess wm_;
    Display* display_ = nullptr;
    std::string display_name_;
};

} // namespace kx9outside
