#include "platform/GraphicsBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {
const char* const XcbGLIntegration = "QT_XCB_GL_INTEGRATION";
}

GraphicsBackend::GraphicsBackend(const QProcessEnvironment& environment, bool hasGraphicsDevice)
    : mKind(Choose(environment, hasGraphicsDevice)) {}

bool GraphicsBackend::HasGraphicsDevice(const QString& devices) {
    const QDir root(devices);
    if (!QDir(root.filePath(QStringLiteral("dri"))).entryList(QDir::System | QDir::Files).isEmpty())
        return true;
    if (!root.entryList({QStringLiteral("nvidia*")}, QDir::System | QDir::Files).isEmpty())
        return true;
    return root.exists(QStringLiteral("dxg"));
}

GraphicsBackend::Kind GraphicsBackend::Choose(const QProcessEnvironment& environment, bool hasGraphicsDevice) {
    const QString asked = environment.value(QStringLiteral("QT_QUICK_BACKEND"));
    if (!asked.isEmpty())
        return asked == QStringLiteral("software") ? Kind::Software : Kind::OpenGL;
    // A graphics API chosen by name is the user's to keep.
    if (!environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return Kind::OpenGL;
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    if (!forced.isEmpty() && forced != QStringLiteral("0") &&
        forced.compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0)
        return Kind::Software;
    return hasGraphicsDevice ? Kind::OpenGL : Kind::Software;
}

void GraphicsBackend::ApplyBeforeApplication() {
    if (mKind == Kind::OpenGL) {
        // The web views' frames and the windows share GL contexts.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The engine asks the windowing system whether GL may be used from several threads, which on
    // X11 makes a GL context to look at: with no device, that loads the software rasteriser
    // (about 50 MB) that nothing uses afterwards. A GL integration the user chose is kept.
    if (!qEnvironmentVariableIsSet(XcbGLIntegration)) {
        qputenv(XcbGLIntegration, "none");
        mIntegrationSet = true;
    }
}

void GraphicsBackend::ApplicationMade() {
    if (mIntegrationSet)
        qunsetenv(XcbGLIntegration);
    mIntegrationSet = false;
}
