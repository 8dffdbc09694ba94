#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's macros (None, Bool, ...) would clash with the headers above: it comes last.
#include <X11/Xlib.h>

namespace
{
// JUCE installs an X error handler only inside a JUCE application; a plug-in window under a
// bare virtual display would otherwise end the program on its first harmless X error.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
