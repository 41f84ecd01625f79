// The engine flags the program sets before the engine starts: each once, after the user's own.
#include "suite/web/WebProfiles.h"

#include <QByteArray>
#include <gtest/gtest.h>

TEST(WebProfilesTest, EngineFlagsAreAddedOnceAfterTheUsersOwn) {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    const struct {
        const char* before; // nullptr: not set
        const char* after;
    } cases[] = {
#define FAST_TEXTS " --enable-features=UseSnappyForParkableStrings"
#define SCRIPT "--js-flags=\"--regexp-tier-up-ticks=100 --no-memory-reducer-for-small-heaps\""
#define FULL_PACE " --disable-renderer-backgrounding --disable-background-timer-throttling"
        {nullptr, "--process-per-site --no-unsandboxed-zygote " SCRIPT FAST_TEXTS FULL_PACE},
        {"", "--process-per-site --no-unsandboxed-zygote " SCRIPT FAST_TEXTS FULL_PACE},
        {"--force-dark-mode",
         "--force-dark-mode --process-per-site --no-unsandboxed-zygote " SCRIPT FAST_TEXTS FULL_PACE},
        {"--no-unsandboxed-zygote --process-per-site",
         "--no-unsandboxed-zygote --process-per-site " SCRIPT FAST_TEXTS FULL_PACE},
        // The engine reads one set of script flags and one list of features: the user's own stand
        // alone.
        {"--js-flags=--expose-gc",
         "--js-flags=--expose-gc --process-per-site --no-unsandboxed-zygote" FAST_TEXTS FULL_PACE},
        {"--enable-features=Foo",
         "--enable-features=Foo --process-per-site --no-unsandboxed-zygote " SCRIPT FULL_PACE},
        // A switch the user gave already is not given twice.
        {"--disable-renderer-backgrounding",
         "--disable-renderer-backgrounding --process-per-site --no-unsandboxed-zygote " SCRIPT FAST_TEXTS
         " --disable-background-timer-throttling"},
#undef FAST_TEXTS
#undef SCRIPT
#undef FULL_PACE
    };
    for (const auto& c : cases) {
        if (c.before)
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.before);
        else
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        for (int round = 0; round < 2; ++round) {
            WebProfiles::ShareRenderers();
            WebProfiles::SkipIdleForkServer();
            WebProfiles::SetScriptFlags();
            WebProfiles::CompressIdleTextsQuickly();
            WebProfiles::KeepHiddenPagesAtFullPace();
        }
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray(c.after)) << (c.before ? c.before : "(unset)");
    }
    if (wasSet)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
