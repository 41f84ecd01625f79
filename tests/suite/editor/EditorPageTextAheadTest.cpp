// The source editor's page text, written ahead on a thread of its own as the program starts, while
// other programs keep the core busy: an editor made meanwhile and the program's exit wait for that
// thread, so it gets its share of the core like the rest of the program, and the text is there long
// before the other programs would stop. Its own executable: the libraries the text holds are read
// once per process, and here nothing has read them before.
#include "BusyCore.h"
#include "EventWait.h"
#include "suite/editor/SyntaxEditorPagePool.h"

#include <gtest/gtest.h>

TEST(EditorPageTextAhead, IsWrittenWhileOtherProgramsKeepTheCoreBusy) {
    {
        // Eight other programs' loops on the core, as a build beside the program keeps it.
        BusyCore busy(8);
        ASSERT_TRUE(busy.Pinned());
        SyntaxEditorPagePool::WritePageTextAhead(QStringLiteral("editor"));
        // Under a second with the loops beside it, and a few on a machine busy with more; a thread
        // that took only what they leave got a minute or two.
        EXPECT_TRUE(EventWait::Until([] { return SyntaxEditorPagePool::IsPageTextWritten(QStringLiteral("editor")); },
                                     20000))
            << "the text written ahead waits for the core to be free";
    }
    SyntaxEditorPagePool::FinishWritingAhead();
    ASSERT_TRUE(SyntaxEditorPagePool::IsPageTextWritten(QStringLiteral("editor")));
    EXPECT_FALSE(SyntaxEditorPagePool::IsPageTextWritten(QStringLiteral("other")));
}
