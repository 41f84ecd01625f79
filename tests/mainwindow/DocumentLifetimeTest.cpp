#include "EventWait.h"
#include "MainWindowFixture.h"

#include "platform/HeapRelease.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QApplication>
#include <QWebEngineProfile>

namespace {

// Everything a closed document could leave behind, counted: its pages, its widgets, and the
// objects that hang off the window, the application or the web profiles.
struct Census {
    int pages = 0;
    int widgets = 0;
    int windowObjects = 0;
    int applicationObjects = 0;
    int profileObjects = 0;
    bool operator==(const Census&) const = default;
};

int descendants(const QObject* object) {
    return object ? int(object->findChildren<QObject*>().size()) : 0;
}

Census census(windowMain* w) {
    Census c;
    c.pages = WebPageHost::LiveCount();
    c.widgets = int(QApplication::allWidgets().size());
    c.windowObjects = descendants(w);
    c.applicationObjects = descendants(qApp);
    c.profileObjects = descendants(WebProfiles::Rendered()) + descendants(WebProfiles::Controls());
    return c;
}

std::ostream& operator<<(std::ostream& out, const Census& c) {
    return out << "pages " << c.pages << ", widgets " << c.widgets << ", window objects " << c.windowObjects
               << ", application objects " << c.applicationObjects << ", profile objects " << c.profileObjects;
}

class DocumentLifetimeTest : public MainWindowFixture {
protected:
    // Opens a document, waits until both its pages are up, and closes it again.
    void openAndClose(windowMain* w, const QString& path) {
        w->OpenDocument(ref(path), true);
        MarkdownFile* doc = w->Documents().last();
        ASSERT_TRUE(ready(doc));
        QPointer<MarkdownFile> watch = doc;
        w->closeFile(w->explorer()->LastRowIndex());
        ASSERT_TRUE(EventWait::Until([&] { return watch.isNull(); }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

// Opening and closing documents one after another leaves nothing behind: as many pages, widgets
// and objects after the twelfth as after the first.
TEST_F(DocumentLifetimeTest, ClosedDocumentsLeaveNothingBehind) {
    windowMain* w = window(false);
    const QString path = file(QStringLiteral("doc.md"), "# Title\n\nSome text.\n");
    openAndClose(w, path);
    openAndClose(w, path);
    const Census before = census(w);
    for (int i = 0; i < 12; ++i)
        openAndClose(w, file(QStringLiteral("doc%1.md").arg(i), "# Title\n\nMore text.\n"));
    const Census after = census(w);
    EXPECT_EQ(after, before);
}

// What closed documents freed goes back to the system once they have settled, not only when the
// allocator happens to need it again.
TEST_F(DocumentLifetimeTest, ClosedDocumentsGiveTheirMemoryBack) {
    windowMain* w = window(false);
    w->OpenDocument(ref(file(QStringLiteral("kept.md"), "# Kept\n")), true);
    ASSERT_TRUE(ready(w->Documents().last()));
    const int before = HeapRelease::Count();
    openAndClose(w, file(QStringLiteral("first.md"), "# First\n"));
    openAndClose(w, file(QStringLiteral("second.md"), "# Second\n"));
    EXPECT_TRUE(EventWait::Until([&] { return HeapRelease::Count() > before; }, 10000));
}
