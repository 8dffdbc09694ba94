// A bare X server (xvfb-run) runs no window manager, so the window-manager atoms a JUCE window
// looks up without creating do not exist there, and JUCE then sets properties named by atom 0,
// which X refuses by ending the process. Creating them once, before JUCE first opens the display,
// lets the tests put real windows on the desktop.
#include <X11/Xlib.h>

namespace
{
constexpr const char* windowManagerAtoms[] {
    "WM_PROTOCOLS",          "WM_TAKE_FOCUS",           "WM_DELETE_WINDOW",         "_NET_WM_PING",
    "WM_CHANGE_STATE",       "WM_STATE",                "_NET_WM_WINDOW_TYPE",      "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
    "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",     "_NET_WORKAREA",
};

bool createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (auto* name : windowManagerAtoms)
        XInternAtom (display, name, False);
    // Left open: a virtual server that loses its last client resets and forgets every atom.
    XFlush (display);
    return true;
}

[[maybe_unused]] const bool atomsCreated = createWindowManagerAtoms();
} // namespace
