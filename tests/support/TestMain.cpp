/*
 * Sets up the private environment, the Qt platform and the web engine's settings before the
 * application object exists, because they are read at start-up, then runs the tests and removes
 * the roots.
 */
#include "TestEnvironment.h"

#include "services/FileTypeGroup1.h"
#include "suite/web/WebProfiles.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Pages run in renderers as the program runs them (before the engine reads its flags).
    WebProfiles::ShareRenderers();
    WebProfiles::SetScriptFlags();
    WebProfiles::CompressIdleTextsQuickly();
    WebProfiles::KeepHiddenPagesAtFullPace();
    ::testing::InitGoogleTest(&argc, argv);
    FileTypeGroup1::_Initialize();
    int result = 0;
    {
        // Leaving this block destroys the application before its folders are removed.
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    TestEnvironment::Cleanup();
    return result;
}
