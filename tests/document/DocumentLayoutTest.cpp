/*
 * Checks the geometry and visibility of a document container's controls by calling its layout
 * entry points directly and comparing exact rectangles. Most tests start from laidOut, which lays
 * the container out without opening or showing it, then change the view, the find bar, the
 * difference pane or the size and read the bounds back in the container's coordinates. Since the
 * container stays hidden, visibility is asked relative to it and resize events are delivered by
 * hand. The expected numbers share a few parts: a 30 pixel header, a 30 pixel find bar and
 * splitter bars 4 pixels thick.
 */
#include "DocumentFixture.h"

#include "controls/ColoredButton.h"
#include "controls/ColoredSegmentButton.h"
#include "controls/SectionHeader.h"
#include "diff/DiffViewer.h"
#include "document/containerFind.h"
#include "suite/controls/TarveshSplitter.h"

#include <QResizeEvent>

namespace {

class DocumentLayoutTest : public DocumentTest {
protected:
    // A document laid out once, as its opening would, without loading its pages.
    RecordingDocument* laidOut(QSize size, bool editable = true) {
        RecordingDocument* doc = make(QString(), editable, size);
        // This first layout also fills the view selector, which is empty after construction, so
        // tests can use its three segments straight away.
        doc->initView(0);
        return doc;
    }
    // A resize as the window delivers it to a shown container.
    static void resizeTo(MarkdownFile* doc, QSize size) {
        // The old size has to be read before the resize, as the event carries both. Qt holds back
        // the resize event of a hidden widget until it is shown, so without the explicit send the
        // container would not lay itself out again here.
        const QSize old = doc->size();
        doc->resize(size);
        QResizeEvent event(size, old);
        QCoreApplication::sendEvent(doc, &event);
    }
    static void dragTo(TarveshSplitter* bar, QPoint place) {
        // The bar has to be at its new place before the signal goes out, because the container
        // takes the pane sizes from where the bar stands.
        bar->move(place);
        emit bar->Moving();
    }
    static std::vector<bool> states(const MarkdownFile* doc) {
        std::vector<bool> result;
        // LastIndex is the index of the last segment, not a count, hence the inclusive bound; an
        // unfilled selector reports -1 and gives an empty vector.
        for (int i = 0; i <= doc->viewSegment->LastIndex(); ++i)
            result.push_back(doc->viewSegment->SegmentAt(i)->State());
        return result;
    }
};

TEST_F(DocumentLayoutTest, ConstructedWithTheSeventeenControls) {
    // Made with make rather than laidOut, so everything below is the state before any layout: no
    // view segments, no icons, a disabled Git button, and panes at their initial places instead of
    // computed ones.
    RecordingDocument* doc = make(QString(), true, {300, 300});
    const char* names[] = {"header",
                           "buttonPrint",
                           "buttonSearch",
                           "buttonPrettify",
                           "buttonDiff",
                           "buttonGit",
                           "viewSegment",
                           "buttonAI",
                           "searchContainer",
                           "buttonNotes",
                           "buttonSnippets",
                           "canvasBackdropTop",
                           "viewer",
                           "splitterHorz",
                           "editor",
                           "splitterVert",
                           "diff"};
    for (const char* name : names)
        EXPECT_NE(doc->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(doc->searchContainer->isVisibleTo(doc));
    EXPECT_FALSE(doc->buttonNotes->isVisibleTo(doc));
    EXPECT_FALSE(doc->buttonGit->isEnabled());
    EXPECT_EQ(doc->buttonGit->toolTip(), QStringLiteral("Git Status"));
    EXPECT_EQ(doc->viewSegment->LastIndex(), -1);
    for (ColoredButton* button : doc->findChildren<ColoredButton*>())
        EXPECT_TRUE(button->Icon().isNull()) << button->objectName().toStdString();
    // The layout's own places, in the container's coordinates.
    EXPECT_EQ(doc->ControlBounds(doc->header), QRect(2, 0, 300, 30));
    EXPECT_EQ(doc->ControlBounds(doc->viewSegment), QRect(4, 2, 119, 25));
    EXPECT_EQ(doc->ControlBounds(doc->buttonPrint), QRect(206, 2, 25, 25));
    EXPECT_EQ(doc->ControlBounds(doc->buttonGit), QRect(272, 2, 25, 25));
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 60, 157, 142));
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(179, 60, 121, 142));
    EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, 222, 300, 78));
    EXPECT_EQ(doc->searchContainer->size(), QSize(300, 30));
    EXPECT_EQ(doc->splitterHorz->Style(), 3);
}

TEST_F(DocumentLayoutTest, HeaderFollowsTheWidth) {
    RecordingDocument* doc = laidOut({800, 600});
    EXPECT_EQ(doc->ControlBounds(doc->header), QRect(2, 0, 800, 30));
    EXPECT_EQ(doc->ControlBounds(doc->buttonAI).left(), 745);
    // The container is 500 wider than the initial 300, so the right-hand buttons move by 500, here
    // from 272 to 772, while Print and the view selector keep their distance from the left edge.
    EXPECT_EQ(doc->ControlBounds(doc->buttonGit).left(), 772);
    EXPECT_EQ(doc->ControlBounds(doc->buttonPrint).left(), 206);
    EXPECT_EQ(doc->ControlBounds(doc->viewSegment).left(), 4);
    EXPECT_EQ(doc->ControlBounds(doc->buttonNotes), QRect(365, -270, 25, 25));
    EXPECT_EQ(doc->ControlBounds(doc->buttonSnippets), QRect(-172, -270, 25, 25));
}

TEST_F(DocumentLayoutTest, WorkedSideBySideLayoutWithFindBarAndDifferences) {
    RecordingDocument* doc = laidOut({800, 600});
    // Showing the bar directly bypasses its button; the initView call below then places it and
    // brings the button's state into line.
    doc->searchContainer->show();
    doc->setIsDiffVisible(true);
    doc->initView(2);
    EXPECT_EQ(doc->ControlBounds(doc->searchContainer), QRect(0, 30, 800, 30));
    // From the bottom up: the differences take 200 of the 600, so they start at 400 and their bar
    // at 396. The panes begin at 60, under header and find bar, which leaves 396 - 60 = 336.
    // Across, (800 - 4) / 2 = 398 for each pane, with the editor starting at 398 + 4 = 402.
    EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, 400, 800, 200));
    EXPECT_EQ(doc->ControlBounds(doc->splitterVert), QRect(0, 396, 800, 4));
    EXPECT_EQ(doc->ControlBounds(doc->canvasBackdropTop), QRect(0, 60, 800, 336));
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 60, 398, 336));
    EXPECT_EQ(doc->ControlBounds(doc->splitterHorz), QRect(398, 60, 4, 336));
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(402, 60, 398, 336));
    EXPECT_TRUE(doc->buttonSearch->State());
    EXPECT_TRUE(doc->buttonDiff->State());
    EXPECT_TRUE(doc->splitterHorz->isVisibleTo(doc));

    // Hiding the find bar moves the panes up by its height.
    emit doc->buttonSearch->Pressed();
    EXPECT_FALSE(doc->searchContainer->isVisibleTo(doc));
    EXPECT_FALSE(doc->buttonSearch->State());
    EXPECT_EQ(doc->ControlBounds(doc->canvasBackdropTop), QRect(0, 30, 800, 366));
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(402, 30, 398, 366));
}

TEST_F(DocumentLayoutTest, FirstDifferenceHeightComesFromTheHeight) {
    const struct {
        int height;
        int expected;
    } cases[] = {{300, 200}, {800, 200}, {999, 249}, {1000, 250}, {1600, 400}};
    for (const auto& c : cases) {
        RecordingDocument* doc = laidOut({700, c.height});
        doc->setIsDiffVisible(true);
        doc->initView(1);
        EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, c.height - c.expected, 700, c.expected))
            << c.height;
        // Later resizes keep the height and the pane at the bottom.
        resizeTo(doc, {700, c.height + 100});
        // The quarter is not taken again: the container that grows from 1600 to 1700 keeps a pane
        // of 400, now starting at 1300, and not 425.
        EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, c.height + 100 - c.expected, 700, c.expected))
            << c.height;
    }
}

TEST_F(DocumentLayoutTest, SideBySideSplitStaysCentredUntilDragged) {
    RecordingDocument* doc = laidOut({801, 600});
    doc->initView(2);
    // An odd remainder goes to the viewer: 801 - 4 = 797 splits into 399 and 398. At a width of
    // 1001 the halves of 997 are 499 and 498.
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 30, 399, 570));
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(403, 30, 398, 570));
    resizeTo(doc, {1001, 600});
    EXPECT_EQ(doc->viewer->width(), 499);

    // A drag replaces the centred split by a fixed viewer width. From here on only the editor
    // takes up a change of width: 1001 - 304 = 697, then 1200 - 304 = 896.
    dragTo(doc->splitterHorz, {300, 0});
    EXPECT_EQ(doc->viewer->width(), 300);
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(304, 30, 697, 570));
    resizeTo(doc, {1200, 700});
    EXPECT_EQ(doc->viewer->width(), 300);
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(304, 30, 896, 670));
    // Another view and back keeps the dragged width.
    doc->initView(0);
    // The single view stretches the viewer over the full width, which must not overwrite the
    // remembered 300.
    EXPECT_EQ(doc->viewer->width(), 1200);
    doc->initView(2);
    EXPECT_EQ(doc->viewer->width(), 300);
}

TEST_F(DocumentLayoutTest, DraggedDifferencePaneKeepsItsHeight) {
    RecordingDocument* doc = laidOut({800, 600});
    doc->setIsDiffVisible(true);
    doc->initView(2);
    dragTo(doc->splitterVert, {0, 300});
    // The bar's top at 300 plus its 4 pixels puts the pane at 304, leaving 600 - 304 = 296. That
    // height is what later resizes keep: at 900 the pane starts at 604 and the bar at 600.
    EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, 304, 800, 296));
    EXPECT_EQ(doc->ControlBounds(doc->canvasBackdropTop), QRect(0, 30, 800, 270));
    // The panes on the backdrop follow its height.
    EXPECT_EQ(doc->viewer->height(), 270);
    EXPECT_EQ(doc->editor->height(), 270);
    resizeTo(doc, {800, 900});
    EXPECT_EQ(doc->ControlBounds(doc->diff), QRect(0, 604, 800, 296));
    EXPECT_EQ(doc->ControlBounds(doc->splitterVert), QRect(0, 600, 800, 4));
}

TEST_F(DocumentLayoutTest, DifferencesNeverShowInTheRenderedView) {
    RecordingDocument* doc = laidOut({800, 600});
    // The button switches the wish for differences on even where they cannot show. The rendered
    // view keeps the whole height, and the pane appears once a view with the editor is chosen.
    emit doc->buttonDiff->Pressed();
    EXPECT_TRUE(doc->isDiffVisible());
    EXPECT_TRUE(doc->buttonDiff->State());
    EXPECT_FALSE(doc->diff->isVisibleTo(doc));
    EXPECT_FALSE(doc->splitterVert->isVisibleTo(doc));
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 30, 800, 570));

    emit doc->viewSegment->Pressed(1, doc->viewSegment->SegmentAt(1));
    EXPECT_EQ(states(doc), std::vector<bool>({false, true, false}));
    EXPECT_TRUE(doc->diff->isVisibleTo(doc));
    EXPECT_FALSE(doc->viewer->isVisibleTo(doc));
    // With the pane now showing, the editor gets 600 - 200 - 4 - 30 = 366.
    EXPECT_EQ(doc->ControlBounds(doc->editor), QRect(0, 30, 800, 366));

    emit doc->buttonDiff->Pressed();
    EXPECT_FALSE(doc->diff->isVisibleTo(doc));
    EXPECT_FALSE(doc->buttonDiff->State());
}

TEST_F(DocumentLayoutTest, ViewSelectorItems) {
    RecordingDocument* doc = laidOut({800, 600});
    ASSERT_EQ(doc->viewSegment->LastIndex(), 2);
    const QString help[] = {"Viewer", "Editor", "Viewer + Editor"};
    for (int i = 0; i < 3; ++i) {
        const ColoredSegmentButtonItemPtr item = doc->viewSegment->SegmentAt(i);
        EXPECT_EQ(item->HelpText, help[i]);
        EXPECT_TRUE(item->Text().isEmpty());
        EXPECT_EQ(item->Icon().size(), QSize(16, 16));
        EXPECT_TRUE(item->Enabled());
    }
    EXPECT_EQ(states(doc), std::vector<bool>({true, false, false}));
    doc->initView(2);
    EXPECT_EQ(doc->getViewIndex(), 2);
    EXPECT_EQ(doc->currentView(), 2);
    // A second filling changes nothing; an unknown view keeps the view in force.
    emit doc->viewSegment->Opening();
    // Opening asks for the items to be filled in again; the index would grow past 2 if they were
    // appended to the existing ones.
    EXPECT_EQ(doc->viewSegment->LastIndex(), 2);
    doc->initView(7);
    EXPECT_EQ(states(doc), std::vector<bool>({false, false, true}));
}

TEST_F(DocumentLayoutTest, ReadOnlyDocumentHasNoHeaderAndKeepsItsSelection) {
    RecordingDocument* doc = laidOut({800, 600}, false);
    EXPECT_FALSE(doc->header->isVisibleTo(doc));
    EXPECT_FALSE(doc->viewSegment->SegmentAt(1)->Enabled());
    EXPECT_FALSE(doc->viewSegment->SegmentAt(2)->Enabled());
    // Without a header the panes start at the very top, and the find bar further down takes that
    // place too.
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 0, 800, 600));

    // In a read-only document a view asked for by index is shown without being selected. The next
    // layout goes by the selection, so the resize below brings the viewer back.
    doc->initView(1);
    EXPECT_TRUE(doc->editor->isVisibleTo(doc));
    EXPECT_FALSE(doc->viewer->isVisibleTo(doc));
    EXPECT_EQ(states(doc), std::vector<bool>({true, false, false}));
    resizeTo(doc, {810, 600});
    EXPECT_TRUE(doc->viewer->isVisibleTo(doc));
    EXPECT_FALSE(doc->editor->isVisibleTo(doc));

    doc->searchContainer->show();
    // An index of -1 names no view, so this call only lays out the current one again, now with the
    // find bar in it.
    doc->initView(-1);
    EXPECT_EQ(doc->ControlBounds(doc->searchContainer), QRect(0, 0, 810, 30));
    EXPECT_EQ(doc->ControlBounds(doc->viewer), QRect(0, 30, 810, 570));
}

TEST_F(DocumentLayoutTest, DefaultViewSetting) {
    const struct {
        const char* value;
        std::vector<bool> states;
    } cases[] = {{nullptr, {true, false, false}}, {"0", {true, false, false}}, {"1", {false, true, false}},
                 {"2", {false, false, true}},     {"9", {true, false, false}}, {"two", {true, false, false}}};
    for (const auto& c : cases) {
        if (c.value)
            mSettings->setValue(QStringLiteral("defaultView"), QLatin1String(c.value));
        RecordingDocument* doc = make(QString());
        Openable::OpenTree(doc);
        EXPECT_EQ(states(doc), c.states) << (c.value ? c.value : "missing");
        // The viewer belongs to views 0 and 2 and the editor to 1 and 2, so the side-by-side view
        // expects both.
        EXPECT_EQ(doc->viewer->isVisibleTo(doc), c.states[0] || c.states[2]);
        EXPECT_EQ(doc->editor->isVisibleTo(doc), c.states[1] || c.states[2]);
    }
}

TEST_F(DocumentLayoutTest, OpeningSetsTheButtonIcons) {
    RecordingDocument* doc = make(QString());
    Openable::OpenTree(doc);
    for (ColoredButton* button : {doc->buttonPrint, doc->buttonSearch, doc->buttonPrettify, doc->buttonDiff,
                                  doc->buttonGit, doc->buttonAI, doc->buttonSnippets})
        EXPECT_EQ(button->Icon().size(), QSize(16, 16)) << button->objectName().toStdString();
    EXPECT_EQ(doc->buttonSnippets->Icon(), doc->buttonPrettify->Icon());
    // Construction leaves this button disabled; opening enables it even for a document without a
    // file.
    EXPECT_TRUE(doc->buttonGit->isEnabled());
}

} // namespace
