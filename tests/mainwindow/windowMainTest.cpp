#include "EventWait.h"
#include "MainWindowFixture.h"

#include "document/MarkdownViewer.h"
#include "platform/Json.h"
#include "suite/web/WebPageHost.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QWindow>

namespace {
class WindowMainTest : public MainWindowFixture {
protected:
    // Opens, in a shown window, a document of these headings, each followed by filler enough to
    // scroll, with before ahead of the first and after at the end; gives its row once its headings
    // are in.
    int openLongDocument(windowMain* w, const QString& name, const QStringList& headings, const QString& before,
                         const QString& after) {
        QString filler;
        for (int i = 0; i < 30; ++i)
            filler += QStringLiteral("A paragraph of filler text %1 between the headings.\n\n").arg(i);
        QString text = before;
        for (const QString& heading : headings)
            text += heading + QStringLiteral("\n\n") + filler;
        text += after + filler + filler;
        const QString path = file(name, text.toUtf8());
        w->resize(1000, 700);
        w->show();
        w->OpenDocument(ref(path), true);
        const int row = rowOf(w, name);
        EXPECT_TRUE(EventWait::Until([&] { return !w->explorer()->CellTagAt(row).isEmpty(); }, 60000));
        return row;
    }
    // The distance of the document's index-th heading of these tags from the top of its page's
    // view, in pixels; "none" when the page does not answer.
    static QString headingTop(MarkdownFile* doc, const QString& tags, int index) {
        return doc->viewer->host()
            ->EvaluateText(QStringLiteral("String(Math.round(document.getElementById('content')"
                                          ".querySelectorAll('%1')[%2].getBoundingClientRect().top))")
                               .arg(tags)
                               .arg(index),
                           60000)
            .value_or(QStringLiteral("none"));
    }
    // Whether the heading comes to the top of the view.
    static bool reachesTop(MarkdownFile* doc, const QString& tags, int index) {
        return EventWait::Until(
            [&] {
                const QString top = headingTop(doc, tags, index);
                return top != QStringLiteral("none") && std::abs(top.toInt()) <= 2;
            },
            20000);
    }
};

TEST_F(WindowMainTest, RowsLabelsTitlesAndOneVisibleDocument) {
    const QString a = file(QStringLiteral("notes/a.md"));
    const QString index = file(QStringLiteral("docs/index.md"));
    windowMain* w = window();
    EXPECT_EQ(labels(w), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel"));
    EXPECT_EQ(w->TitleLabelText(), QStringLiteral("Quendrel"));
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 0);
    EXPECT_EQ(w->minimumSize(), QSize(900, 600));

    w->OpenDocument(ref(a), true);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel - [%1]").arg(a));
    EXPECT_TRUE(w->TitleLabelText().startsWith(QStringLiteral("Quendrel - [")));
    EXPECT_TRUE(w->TitleLabelText().contains(QStringLiteral("…")));
    w->OpenDocument(ref(index), true);
    w->NewDocument();
    EXPECT_EQ(labels(w),
              (QStringList{QStringLiteral("Home"), QStringLiteral("a.md"), QStringLiteral("docs › index.md"),
                           QStringLiteral("Untitled Document")}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel"));

    // Whichever row is selected, exactly its document is shown.
    for (int row : {1, 0, 2, 3, 1}) {
        w->explorer()->setSelectedRowIndex(row);
        EXPECT_EQ(w->currentViewer(), w->Documents()[row]);
        EXPECT_EQ(visibleDocuments(w), 1) << row;
        EXPECT_TRUE(w->currentViewer()->isVisible());
    }
    // The same file again, or a non-Markdown file: no new row.
    w->OpenDocument(ref(index), false);
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 2);
    w->OpenDocument(ref(file(QStringLiteral("notes/b.txt"))), true);
    EXPECT_EQ(w->explorer()->RowCount(), 4);
    // Nothing selected falls back to Home.
    w->explorer()->clearSelection();
    EXPECT_EQ(w->explorer()->SelectedRowIndex(), 0);
    EXPECT_EQ(w->currentViewer(), w->Documents()[0]);
}

// The program's first window is on the screen before the home document's web view starts the web
// engine: its rows come after its first paint, by themselves, or at once when a document is opened
// before that, with Home still first.
TEST_F(WindowMainTest, AWindowFilledAfterItsFirstPaintKeepsHomeFirst) {
    windowMain* painted = window(true, windowMain::Filling::AfterFirstPaint);
    EXPECT_TRUE(painted->isVisible());
    EXPECT_TRUE(labels(painted).isEmpty());
    EXPECT_EQ(painted->currentViewer(), nullptr);
    ASSERT_TRUE(EventWait::Until([&] { return labels(painted) == QStringList{QStringLiteral("Home")}; }, 60000));
    EXPECT_EQ(painted->explorer()->SelectedRowIndex(), 0);
    EXPECT_EQ(painted->currentViewer(), painted->Documents().value(0));

    const QString a = file(QStringLiteral("notes/a.md"));
    windowMain* opened = window(true, windowMain::Filling::AfterFirstPaint);
    opened->OpenDocument(ref(a), true);
    EXPECT_EQ(labels(opened), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));
    EXPECT_EQ(opened->explorer()->SelectedRowIndex(), 1);
    // The paint that follows adds nothing more.
    ASSERT_TRUE(EventWait::Until([&] { return opened->windowHandle() && opened->windowHandle()->isExposed(); }, 60000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(labels(opened), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));
}

TEST_F(WindowMainTest, HeadingRowsComeWithExpansionAndGoWithCollapse) {
    const QString path = file(QStringLiteral("h.md"), "# A\n\n## A1\n\n## A2\n\n### A2a\n\n# B\n");
    windowMain* w = window();
    w->OpenDocument(ref(path), true);
    MarkdownFile* doc = w->currentViewer();
    ExplorerList* list = w->explorer();
    // The rendered page reports its headings.
    ASSERT_TRUE(EventWait::Until([&] { return !list->CellTagAt(1).isEmpty(); }, 60000));
    EXPECT_TRUE(list->RowExpandableAt(1));

    list->setRowExpandedAt(1, true);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                      QStringLiteral("B")}));
    EXPECT_EQ(list->RowDepthAt(2), 1);
    EXPECT_TRUE(list->RowExpandableAt(2));
    EXPECT_FALSE(list->RowExpandableAt(3));
    EXPECT_EQ(list->RowTagAt(2).typeId(), QMetaType::QString);

    list->setRowExpandedAt(2, true);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                      QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B")}));
    EXPECT_EQ(list->RowDepthAt(4), 2);
    EXPECT_TRUE(list->RowExpandableAt(4));

    // A heading of a document that is not current: it becomes current, scrolled to the heading.
    list->setSelectedRowIndex(0);
    list->setSelectedRowIndex(3);
    EXPECT_EQ(w->currentViewer(), doc);
    EXPECT_EQ(visibleDocuments(w), 1);

    // A selected heading that goes with a collapse hands the selection to the collapsed row.
    list->setRowExpandedAt(2, false);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                      QStringLiteral("B")}));
    EXPECT_EQ(list->SelectedRowIndex(), 2);
    EXPECT_EQ(w->currentViewer(), doc);
    list->setRowExpandedAt(1, false);
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md")}));

    // A heading retyped in other letter case reaches the expanded row from the page.
    list->setRowExpandedAt(1, true);
    doc->setSourceCode(QStringLiteral("# A\n\n## A1\n\n## A2\n\n### A2a\n\n# b\n"));
    ASSERT_TRUE(EventWait::Until([&] { return list->CellTextAt(3) == QStringLiteral("b"); }, 60000));
    // Any change of the tree rebuilds an expanded row, one of letter case alone too.
    Json::Value renamed = *Json::Parse(list->CellTagAt(1));
    for (const char* text : {"B", "C"}) {
        renamed[1]["text"] = text;
        emit doc->HeadingsAvailable(HeadingTree{renamed});
        EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                          QString::fromLatin1(text)}));
        EXPECT_EQ(Json::Parse(list->CellTagAt(1))->at(1)["text"], text);
    }
    // A heading the user expanded stays expanded when the headings change.
    list->setRowExpandedAt(2, true);
    ASSERT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                      QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("C")}));
    list->setRowExpandedAt(4, true);
    renamed[0]["children"][0]["text"] = "A one";
    emit doc->HeadingsAvailable(HeadingTree{renamed});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("A"),
                                      QStringLiteral("A one"), QStringLiteral("A2"), QStringLiteral("A2a"),
                                      QStringLiteral("C")}));
    list->setRowExpandedAt(2, false);
    // The same tree again leaves the rows as they are.
    QTreeWidgetItem* shown = list->ItemAtRow(3);
    emit doc->HeadingsAvailable(HeadingTree{renamed});
    EXPECT_EQ(list->ItemAtRow(3), shown);
    // A heading typed in keeps its rows open, though its id changes with each key; one that goes
    // opens none of the others in its place.
    list->setRowExpandedAt(2, true);
    for (const char* typed : {"A", "AK", "AK1"}) {
        renamed[0]["text"] = typed;
        renamed[0]["id"] = QString::fromLatin1(typed).toLower().toStdString();
        emit doc->HeadingsAvailable(HeadingTree{renamed});
        EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QString::fromLatin1(typed),
                                          QStringLiteral("A one"), QStringLiteral("A2"), QStringLiteral("C")}))
            << typed;
    }
    Json::Value fewer = Json::Value::array();
    fewer.push_back(renamed[1]);
    fewer[0]["children"] = renamed[0]["children"];
    emit doc->HeadingsAvailable(HeadingTree{fewer});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("h.md"), QStringLiteral("C")}));
    // An empty first tree for a document stores nothing.
    w->NewDocument();
    const int fresh = list->LastRowIndex();
    emit w->currentViewer()->HeadingsAvailable(HeadingTree{});
    EXPECT_TRUE(list->CellTagAt(fresh).isEmpty());
}

TEST(WindowMainShortening, ShortenStringTable) {
    const QString ten = QStringLiteral("abcdefghij");
    const struct {
        int budget;
        const char* expected;
    } cases[] = {{12, "abcdefghij"}, {10, "abcdefghij"}, {9, "abcd…ghij"}, {8, "abc…hij"}, {7, "abc…hij"},
                 {3, "a…j"},         {2, "…"},           {1, "…"},         {0, "…"},       {-1, "…"}};
    for (const auto& c : cases)
        EXPECT_EQ(windowMain::shortenString(ten, c.budget), QString::fromUtf8(c.expected)) << c.budget;
    // Characters outside the basic plane count once and are never split.
    const QString faces = QStringLiteral("😀😁😂😃😄😅");
    EXPECT_EQ(windowMain::shortenString(faces, 5), QStringLiteral("😀😁…😄😅"));
}

TEST_F(WindowMainTest, ShortenToWidthAlwaysCutsAndFitsTheBudget) {
    windowMain* w = window(false);
    const QFontMetrics metrics(w->font());
    const QString twelve = QStringLiteral("/a/b/c/d.md1");
    EXPECT_EQ(w->shortenToWidth(twelve, 460), QStringLiteral("/a/b/…d.md1"));
    const QString longPath = QStringLiteral("/home/user/") + QString(200, u'x') + QStringLiteral("/notes.md");
    for (int budget : {460, 600, 1000}) {
        const QString cut = w->shortenToWidth(longPath, budget);
        EXPECT_LE(metrics.horizontalAdvance(cut), budget) << budget;
        EXPECT_TRUE(cut.startsWith(QStringLiteral("/home/"))) << budget;
        EXPECT_TRUE(cut.endsWith(QStringLiteral("notes.md"))) << budget;
    }
    // A budget narrower than the ellipsis still ends.
    EXPECT_EQ(w->shortenToWidth(longPath, 1), QStringLiteral("…"));
}

TEST_F(WindowMainTest, PaintingReadsThePinsOnceUntilTheyChange) {
    const QString a = file(QStringLiteral("a.md"));
    windowMain* w = window();
    w->OpenDocument(ref(a), true);
    w->NewDocument();
    mSettings->Lookups.clear();
    for (int i = 0; i < 5; ++i)
        w->explorer()->grab();
    EXPECT_LE(mSettings->Lookups.value(QStringLiteral("pinnedFiles")), 1);
    // Pinning rewrites the setting; the next paint shows it.
    w->pinFile(1);
    EXPECT_EQ(mSettings->Lookup(QStringLiteral("pinnedFiles"), {}),
              Json::Dump(Json::Value::array({Json::Std(a)})));
    // A document without a file offers no pin: pressing where a pin would be does nothing.
    const int untitled = w->explorer()->LastRowIndex();
    const int width = w->explorer()->RowWidth();
    for (int x = width - 44; x <= width - 24; ++x)
        EXPECT_FALSE(w->listExplorer_CellPressed(untitled, 0, x, 10)) << x;
    w->pinFile(untitled);
    EXPECT_EQ(mSettings->Lookup(QStringLiteral("pinnedFiles"), {}),
              Json::Dump(Json::Value::array({Json::Std(a)})));
}

// A path in the title is shown as the characters it is: "[*]" in it is not the place of Qt's
// modified mark, and a directional formatting character shows as its code point, so that the name
// cannot turn itself or the bracket after it around.
TEST_F(WindowMainTest, TheTitleShowsThePathAsItIs) {
    windowMain* w = window(false);
    w->winId(); // the window the system shows, whose title is the one read here
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("[*].md"), QStringLiteral("[*].md")},
        {QStringLiteral("a [*][*] b.md"), QStringLiteral("a [*][*] b.md")},
        {QStringLiteral("<b>&x</b>.md"), QStringLiteral("<b>&x</b>.md")},
        {QStringLiteral("rep\u202Efdp.md"), QStringLiteral("rep<U+202E>fdp.md")},
        {QStringLiteral("\u2066a\u2067b\u2068c\u2069\u200F.md"),
         QStringLiteral("<U+2066>a<U+2067>b<U+2068>c<U+2069><U+200F>.md")},
    };
    for (const auto& c : cases) {
        const QString path = file(c.name);
        w->OpenDocument(ref(path), true);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Quendrel - [%1/%2]").arg(mRoot, c.shown));
    }
}

// The title names the shown document's file the moment a save gives it one: a new document's
// first save and a Save As under another name alike.
TEST_F(WindowMainTest, TheTitleFollowsASaveUnderANewNameAtOnce) {
    windowMain* w = window(false);
    w->NewDocument();
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(ready(doc));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel"));

    const QString first = QDir(mRoot).filePath(QStringLiteral("first.md"));
    const QString second = QDir(mRoot).filePath(QStringLiteral("second.md"));
    struct Step {
        const char* what;
        bool saveAs;
        QString path;
    };
    for (const Step& step : {Step{"first save of a new document", false, first},
                             Step{"save as under another name", true, second}}) {
        SCOPED_TRACE(step.what);
        mDialogs->AnswerPath(step.path);
        ASSERT_TRUE(doc->SaveChanges(step.saveAs));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel - [%1]").arg(step.path));
        EXPECT_TRUE(w->TitleLabelText().startsWith(QStringLiteral("Quendrel - [")));
        EXPECT_TRUE(w->TitleLabelText().contains(QFileInfo(step.path).fileName()));
    }
    // A document saved while another is shown leaves the shown one's title alone.
    const QString other = file(QStringLiteral("other.md"));
    w->OpenDocument(ref(other), true);
    mDialogs->AnswerPath(QDir(mRoot).filePath(QStringLiteral("third.md")));
    ASSERT_TRUE(doc->SaveChanges(true));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendrel - [%1]").arg(other));
}

TEST_F(WindowMainTest, ASavedPositionOutsideEveryScreenLandsOnTheNearestOne) {
    mSettings->setValue(
        QStringLiteral("windowPosition") + QStringLiteral("MainWindow"),
        QStringLiteral(R"({"isMaximized":false,"left":25000,"top":-9000,"width":900,"height":600})"));
    windowMain* w = window(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->frameGeometry().topLeft()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
    EXPECT_EQ(w->size(), QSize(900, 600));
}

// A picture of the window with three documents, one pinned, one edited and one expanded, written
// where QUENDREL_SCREENSHOTS names, else skipped. Pages follow the colour scheme Chromium is given
// ("--force-dark-mode" in QTWEBENGINE_CHROMIUM_FLAGS gives the dark picture).
// Every heading the explorer lists is reached from its row: one whose text leaves no slug (other
// scripts, punctuation) has no id, and is found by its place. A link's fragment handed to a
// document being opened, or open already, scrolls it once it shows.
TEST_F(WindowMainTest, EveryHeadingRowScrollsToItsHeadingWhateverItsScript) {
    const QStringList headings = {QStringLiteral("# 日本語の見出し"), QStringLiteral("## Русский заголовок"),
                                  QStringLiteral("### Ελληνικά"),    QStringLiteral("## ???"),
                                  QStringLiteral("# 한국어"),         QStringLiteral("## Plain words"),
                                  QStringLiteral("## 中文")};
    windowMain* w = window();
    const int docRow = openLongDocument(w, QStringLiteral("scripts.md"), headings, QString(),
                                        QStringLiteral("<a name=\"Anchor\"></a>The anchor.\n\n"));
    MarkdownFile* doc = w->currentViewer();
    const QString path = doc->path->NativePath();
    ExplorerList* list = w->explorer();
    // Every row expanded, from the top down.
    list->setRowExpandedAt(docRow, true);
    for (int row = docRow + 1; row <= list->LastRowIndex(); ++row)
        if (list->RowExpandableAt(row))
            list->setRowExpandedAt(row, true);
    const auto textOf = [](const QString& heading) { return heading.mid(heading.indexOf(u' ') + 1); };
    // Rows in an order that scrolls both ways.
    for (const int index : {4, 1, 6, 0, 3, 5, 2}) {
        const int row = rowOf(w, textOf(headings[index]));
        ASSERT_GT(row, docRow) << textOf(headings[index]).toStdString();
        list->setSelectedRowIndex(row);
        EXPECT_TRUE(reachesTop(doc, QStringLiteral("h1, h2, h3"), index))
            << textOf(headings[index]).toStdString() << " at "
            << headingTop(doc, QStringLiteral("h1, h2, h3"), index).toStdString();
    }
    const auto anchorTop = [&](MarkdownFile* shown) {
        return shown->viewer->host()
            ->EvaluateText(QStringLiteral("String(Math.round(document.querySelector('a[name=Anchor]')"
                                          ".getBoundingClientRect().top))"),
                           60000)
            .value_or(QStringLiteral("none"));
    };
    // Open already: the fragment scrolls it.
    list->setSelectedRowIndex(0);
    w->OpenDocument(ref(path), true, QStringLiteral("Anchor"));
    EXPECT_TRUE(EventWait::Until([&] { return std::abs(anchorTop(doc).toInt()) <= 2 && anchorTop(doc) != QStringLiteral("none"); }, 20000))
        << anchorTop(doc).toStdString();
    // Opened by the link: it scrolls once its page has shown the text.
    const QString other = file(QStringLiteral("other.md"), TestEnvironment::ReadFile(path));
    w->OpenDocument(ref(other), true, QStringLiteral("Anchor"));
    MarkdownFile* opened = w->currentViewer();
    ASSERT_NE(opened, doc);
    EXPECT_TRUE(EventWait::Until([&] { return std::abs(anchorTop(opened).toInt()) <= 2 && anchorTop(opened) != QStringLiteral("none"); }, 60000))
        << anchorTop(opened).toStdString();
}

// Every heading row reaches its heading whatever id the writer gave it in raw HTML: capitals, a
// dot, letters of other scripts, an id two headings share, an id an element before the heading
// has; and so do headings of the page's own ids, twins among them, and one with no id.
TEST_F(WindowMainTest, EveryHeadingRowReachesItsHeadingWhateverItsId) {
    const QStringList headings = {
        QStringLiteral("<h2 id=\"Setup\">Setup</h2>"),     QStringLiteral("<h2 id=\"step.2\">Step</h2>"),
        QStringLiteral("<h2 id=\"plain\">Plain</h2>"),     QStringLiteral("<h2 id=\"dup\">Dup one</h2>"),
        QStringLiteral("<h2 id=\"dup\">Dup two</h2>"),     QStringLiteral("## Twin"),
        QStringLiteral("## Twin"),                         QStringLiteral("<h2 id=\"Ünïcode\">Ünïcode</h2>"),
        QStringLiteral("## Ελληνικά"),                     QStringLiteral("<h2 id=\"clash\">Clash</h2>"),
    };
    windowMain* w = window();
    const int docRow = openLongDocument(
        w, QStringLiteral("ids.md"), headings,
        QStringLiteral("<div id=\"clash\">An element of the heading's id, before it.</div>\n\n"), QString());
    MarkdownFile* doc = w->currentViewer();
    ExplorerList* list = w->explorer();
    list->setRowExpandedAt(docRow, true);
    // The headings are all of one level: row docRow + 1 + i is heading i.
    ASSERT_EQ(list->LastRowIndex(), docRow + headings.size());
    // Rows in an order that scrolls both ways, each twin after the other.
    for (const int index : {7, 0, 9, 1, 4, 2, 3, 6, 8, 5}) {
        SCOPED_TRACE(headings[index].toStdString());
        list->setSelectedRowIndex(docRow + 1 + index);
        EXPECT_TRUE(reachesTop(doc, QStringLiteral("h2"), index))
            << "at " << headingTop(doc, QStringLiteral("h2"), index).toStdString();
    }
}

TEST_F(WindowMainTest, Screenshot) {
    const QString folder = qEnvironmentVariable("QUENDREL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUENDREL_SCREENSHOTS to write the picture";
    const bool dark =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("force-dark-mode"));
    if (dark) {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(0x18, 0x18, 0x1c));
        palette.setColor(QPalette::Text, Qt::white);
        QGuiApplication::setPalette(palette);
    }
    const QString a =
        file(QStringLiteral("guide/index.md"),
             "# Guide\n\n## Install\n\n## Use\n\nSome *text*.\n\n```cpp\nint main() { return 0; }\n```\n");
    const QString b = file(QStringLiteral("notes.md"), "# Notes\n\nA list:\n\n- one\n- two\n");
    const QString c = file(QStringLiteral("a rather long file name for the explorer.md"), "# Long\n");
    windowMain* w = window(false);
    w->resize(1100, 700);
    w->OpenDocument(ref(b), false);
    w->OpenDocument(ref(c), false);
    w->OpenDocument(ref(a), true);
    w->pinFile(2);
    const int row = rowOf(w, QStringLiteral("guide › index.md"));
    ASSERT_TRUE(EventWait::Until([&] { return !w->explorer()->CellTagAt(row).isEmpty(); }, 60000));
    w->explorer()->setRowExpandedAt(row, true);
    w->explorer()->setRowExpandedAt(row + 1, true);
    w->Documents()[2]->setIsChanged(true);
    QTest::qWait(1500);
    w->grab().save(QDir(folder).filePath(dark ? QStringLiteral("mainwindow-dark.png")
                                              : QStringLiteral("mainwindow-light.png")));
}
} // namespace
