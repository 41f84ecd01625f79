// CTest label: fast
#include "platform/GraphicsBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = GraphicsBackend::Kind;

// Starts from an empty set rather than the process's own variables, so what is set on the machine
// running the tests can't sway a case.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment result;
    for (const auto& [name, value] : values)
        result.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return result;
}

// Each row hands Choose both of its inputs, so every combination can be tried on any machine. The
// device decides only where the variables ask nothing: with no device, "rhi" still gives OpenGL,
// while an empty string counts as unset and gives Software. For LIBGL_ALWAYS_SOFTWARE the value
// matters, not its presence: "1" forces Software, "0" and "false" don't.
TEST(GraphicsBackendTest, TheUsersChoiceWinsAndNoDeviceMeansSoftware) {
    struct Case {
        const char* name;
        QProcessEnvironment environment;
        bool device;
        Kind expected;
    };
    const Case cases[] = {
        {"device, nothing asked", {}, true, Kind::OpenGL},
        {"no device, nothing asked", {}, false, Kind::Software},
        {"no device, user asks for GL", environment({{"QT_QUICK_BACKEND", "rhi"}}), false, Kind::OpenGL},
        {"device, user asks for software", environment({{"QT_QUICK_BACKEND", "software"}}), true, Kind::Software},
        {"no device, user names a graphics API", environment({{"QSG_RHI_BACKEND", "opengl"}}), false, Kind::OpenGL},
        {"device, software GL forced", environment({{"LIBGL_ALWAYS_SOFTWARE", "1"}}), true, Kind::Software},
        {"device, software GL switched off", environment({{"LIBGL_ALWAYS_SOFTWARE", "0"}}), true, Kind::OpenGL},
        {"device, software GL false", environment({{"LIBGL_ALWAYS_SOFTWARE", "false"}}), true, Kind::OpenGL},
        {"empty values ask nothing", environment({{"QT_QUICK_BACKEND", ""}, {"QSG_RHI_BACKEND", ""}}), false,
         Kind::Software},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsBackend::Choose(c.environment, c.device), c.expected) << c.name;
}

TEST(GraphicsBackendTest, SoftwareLeavesTheEnvironmentAsItFoundIt) {
    // Programs started later (a file's own application, Git) must not inherit the choice.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    // No variables and no device choose Software, the case in which the variable gets set.
    GraphicsBackend software({}, false);
    software.ApplyBeforeApplication();
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    // Must follow ApplyBeforeApplication, whose setting it takes back; until then the variable
    // stays "none".
    software.ApplicationMade();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    // One the user set is theirs.
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    // A new object meets a variable that already has a value, and that value must come through
    // both calls.
    GraphicsBackend again({}, false);
    again.ApplyBeforeApplication();
    again.ApplicationMade();
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
    // The environment belongs to the whole process, so a value left here would reach tests run
    // after this one.
    qunsetenv("QT_XCB_GL_INTEGRATION");
}

TEST(GraphicsBackendTest, ADeviceIsARenderNodeAVendorNodeOrAVirtualGpu) {
    struct Case {
        const char* name;
        QStringList files;
        bool expected;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"an empty dri folder", {QStringLiteral("dri/")}, false},
        {"a render node", {QStringLiteral("dri/renderD128")}, true},
        {"a card node only", {QStringLiteral("dri/card0")}, true},
        {"a vendor node", {QStringLiteral("nvidia0")}, true},
        {"a virtual GPU", {QStringLiteral("dxg")}, true},
        {"unrelated devices", {QStringLiteral("null"), QStringLiteral("tty0"), QStringLiteral("input/event0")}, false},
    };
    for (const Case& c : cases) {
        // A new folder for each row, removed when the row ends; a render node left from an earlier
        // row would make "unrelated devices" come out true.
        QTemporaryDir devices;
        ASSERT_TRUE(devices.isValid());
        for (const QString& file : c.files) {
            const QString path = devices.filePath(file);
            // A trailing slash asks for the folder itself, otherwise only the parent is made:
            // "dri/renderD128" makes "dri".
            QDir().mkpath(file.endsWith(u'/') ? path : QFileInfo(path).path());
            if (!file.endsWith(u'/')) {
                // Opening for writing creates an empty regular file, which has to be enough for a
                // device to be found.
                QFile node(path);
                ASSERT_TRUE(node.open(QIODevice::WriteOnly));
            }
        }
        EXPECT_EQ(GraphicsBackend::HasGraphicsDevice(devices.path()), c.expected) << c.name;
    }
}

} // namespace
