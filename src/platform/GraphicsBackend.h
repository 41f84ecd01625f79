#pragma once

#include <QProcessEnvironment>
#include <QString>

// Chooses how the program's windows draw, before the application object exists.
//
// The web views compose their pages through the windows' graphics: with OpenGL, every frame the
// engine draws goes through a GL context. Where the machine has no graphics device (a virtual
// machine, a remote or virtual display), OpenGL is the C library's software rasteriser, which
// loads a shader compiler of some 50 MB into the program, compiles shaders at start-up and draws
// every frame a second time on the CPU. There the engine's own software compositor, shown as an
// image, does the same work with less: the windows then draw in software, and the windowing
// system's GL is not even probed (a probe alone loads the rasteriser for good).
class GraphicsBackend {
public:
    enum class Kind { OpenGL, Software };

    GraphicsBackend(const QProcessEnvironment& environment, bool hasGraphicsDevice);

    // Whether the machine offers a graphics device a driver can render on: a DRM node under
    // <devices>/dri, a vendor's own device node, or the virtual GPU of a Linux guest on Windows.
    static bool HasGraphicsDevice(const QString& devices = QStringLiteral("/dev"));
    // The choice for an environment: what the user asked the graphics stack for wins
    // (QT_QUICK_BACKEND, QSG_RHI_BACKEND), software GL forced by LIBGL_ALWAYS_SOFTWARE counts as
    // no device, and otherwise a device means OpenGL.
    static Kind Choose(const QProcessEnvironment& environment, bool hasGraphicsDevice);

    Kind kind() const { return mKind; }
    // Applies the choice for this process; before the application object is made.
    void ApplyBeforeApplication();
    // Once the application object exists: takes back what was set in the environment only for
    // the windowing system to read, so programs this one starts do not inherit it.
    void ApplicationMade();

private:
    Kind mKind;
    bool mIntegrationSet = false;
};
