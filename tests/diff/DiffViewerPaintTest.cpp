/*
 * Paints difference views and checks them in two ways: pixels read from a rendered QImage for
 * fills and geometry, and strings with their positions taken from a TextRecorder used as the paint
 * device. Views are built either from hand-made rows, which fix each type and line number
 * directly, or from two texts, which go through the real computation and must be waited for.
 * Expected positions are worked out from font metrics, so they hold for whatever font the platform
 * supplies.
 */
#include "DiffViewerFixture.h"
#include "TextRecorder.h"

#include "ControlPaintSupport.h"

#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using ControlPaint::Near;

class DiffViewerPaintTest : public DiffViewerFixture {
protected:
    // One row of every kind, numbers below 10.
    static DiffRangeList everyKind() {
        // The tests address these rows by index, so new ones belong at the end. The fold row has
        // LineStart -1 and its hunk number as destination; the Moved row at index 5 is the old
        // place of a line, marked by destination -2, and the one at index 7 is the new place.
        return {Row(DiffRange::Unchanged, -1, 0, QStringLiteral("2 hidden lines...")),
                Row(DiffRange::Unchanged, 3, 3, QStringLiteral("unchanged")),
                Row(DiffRange::Added, 3, 4, QStringLiteral("added")),
                Row(DiffRange::Removed, 4, 4, QStringLiteral("removed")),
                Row(DiffRange::Modified, 5, 5, QStringLiteral("old  ->  new")),
                Row(DiffRange::Moved, 6, -2, QStringLiteral("moved (Moved to line 8)")),
                Row(DiffRange::Unchanged, 7, 6, QStringLiteral("unchanged")),
                Row(DiffRange::Moved, 7, 8, QStringLiteral("moved (Moved from line 6)"))};
    }
    QColor at(const QImage& image, double x, qint64 row) {
        return image.pixelColor(int(x), int(RowTop(row) + LineHeight() / 2));
    }
};

TEST_F(DiffViewerPaintTest, EveryRowKindHasItsColoursInLightAndDark) {
    for (bool dark : {false, true}) {
        SetDark(dark);
        const DiffPalette& p = dark ? DiffPalette::Dark() : DiffPalette::Light();
        // Compares addresses, so Current has to return the shared palette object itself, not an
        // equal copy.
        ASSERT_EQ(&DiffPalette::Current(), &p);
        DiffViewer& v = ShowRows(everyKind());
        const QImage image = Render();
        const double G = SmallGutter();
        // Rows without an accent repeat their band colour in the accent column, which checks that
        // no strip is painted there. Row 6 is left out, being the same kind as row 1.
        const struct {
            qint64 row;
            Color band;
            Color accent;
        } cases[] = {{0, p.FoldFill, p.FoldFill},           {1, p.Background, p.Background},
                     {2, p.AddedFill, p.AddedAccent},       {3, p.RemovedFill, p.RemovedAccent},
                     {4, p.ModifiedFill, p.ModifiedAccent}, {5, p.MovedFill, p.MovedAccent},
                     {7, p.MovedFill, p.MovedAccent}};
        for (const auto& c : cases) {
            // x = 590 lies beyond the short texts, G + 1 just right of the separator and 2 at the
            // gutter's left edge, clear of the numbers. Tolerance 0 asks for the exact colour.
            EXPECT_TRUE(Near(at(image, 590, c.row), c.band.toQColor(), 0)) << dark << " row " << c.row;
            EXPECT_TRUE(Near(at(image, G + 1, c.row), c.accent.toQColor(), 0)) << dark << " row " << c.row;
            EXPECT_TRUE(Near(at(image, 2, c.row), p.Gutter.toQColor(), 0)) << dark << " row " << c.row;
        }
        // The gutter runs on below the rows; the separator stands at G.
        EXPECT_TRUE(Near(image.pixelColor(2, 390), p.Gutter.toQColor(), 0));
        EXPECT_TRUE(Near(image.pixelColor(590, 390), p.Background.toQColor(), 0));
        EXPECT_TRUE(Near(image.pixelColor(int(G), 390), p.Border.toQColor(), 0));

        // Selected: the selection fill, with the accent kept over it.
        v.SelectLine(2, false);
        // Passing true keeps row 2 selected while adding row 1, so both an accented and a plain
        // row are checked.
        v.SelectLine(1, true);
        const QImage selected = Render();
        EXPECT_TRUE(Near(at(selected, 590, 2), p.Selection.toQColor(), 0));
        EXPECT_TRUE(Near(at(selected, G + 1, 2), p.AddedAccent.toQColor(), 0));
        EXPECT_TRUE(Near(at(selected, 590, 1), p.Selection.toQColor(), 0));
        EXPECT_TRUE(Near(at(selected, G + 1, 1), p.Selection.toQColor(), 0));
    }
}

TEST_F(DiffViewerPaintTest, GutterShowsNumbersMarkersAndFoldTriangles) {
    DiffRangeList rows = everyKind();
    // Adds the harder number cases: a Removed row with LineStart 0, which shows its destination 4,
    // and a two-digit row. The Collapse row still expects the closed triangle, so the triangle
    // can't be taken from the wording.
    rows << Row(DiffRange::Removed, 0, 4, QStringLiteral("removed above"))
         << Row(DiffRange::Unchanged, -1, 1, QStringLiteral("Collapse 3 context lines"))
         << Row(DiffRange::Unchanged, 12, 15, QStringLiteral("twelve"));
    DiffViewer& v = ShowRows(rows);
    TextRecorder recorder(600, 400);
    QPainter g(&recorder);
    v.Paint(g);
    g.end();
    const double lh = LineHeight();
    const QFontMetricsF metrics(DiffPainter::Font(), &recorder);
    // The column is sized by 15, row 10's destination, although that row displays 12: the widest
    // number on either side counts. The minimum of 42 applies while the digits take 22 or less.
    const double numW = std::max(42.0, metrics.horizontalAdvance(QStringLiteral("15")) + 20);
    // What each row shows in its number column, and its marker.
    const struct {
        qint64 row;
        QString number;
        QString marker;
    } cases[] = {{0, QStringLiteral("\u25B6"), {}},
                 {1, QStringLiteral("3"), {}},
                 {2, QStringLiteral("4"), QStringLiteral("+")},
                 {3, QStringLiteral("4"), QStringLiteral("-")},
                 {4, QStringLiteral("5"), QStringLiteral("~")},
                 {5, QStringLiteral("6"), QStringLiteral("\u2190")},
                 {7, QStringLiteral("7"), QStringLiteral("\u2192")},
                 {8, QStringLiteral("4"), QStringLiteral("-")},
                 {9, QStringLiteral("\u25B6"), {}},
                 {10, QStringLiteral("12"), {}}};
    for (const auto& c : cases) {
        const double top = double(c.row) * lh;
        QStringList inGutter;
        // Keeps the strings whose y falls inside the row's band and whose x is left of the
        // content. Comparing whole lists also catches an extra string, or a marker drawn before
        // its number.
        for (const TextRecorder::Text& t : recorder.Texts())
            if (t.Point.y() > top && t.Point.y() < top + lh && t.Point.x() < numW + 26)
                inGutter << t.String;
        QStringList expected{c.number};
        if (!c.marker.isEmpty())
            expected << c.marker;
        EXPECT_EQ(inGutter, expected) << c.row;
    }
    // Numbers stand right-aligned 10 before the marker column.
    const TextRecorder::Text* twelve = recorder.Find(QStringLiteral("12"));
    ASSERT_TRUE(twelve);
    EXPECT_NEAR(twelve->Point.x() + metrics.horizontalAdvance(QStringLiteral("12")), numW - 10, 0.01);
}

TEST_F(DiffViewerPaintTest, ExpandedFoldShowsTheOpenTriangleAndFoldTextIgnoresSideScroll) {
    const QString base = QStringLiteral("1\n2\n3\n4\n5");
    // Four equal lines and no context make one fold above a single changed row. The 400 characters
    // make that row wide enough to need horizontal scrolling.
    DiffViewer& v = ShowTexts(base, QStringLiteral("1\n2\n3\n4\n") + QString(400, QLatin1Char('x')), 0);
    ASSERT_TRUE(v.diffs[0]->IsFolding());
    Click(RowPoint(0));
    WaitForRows();
    // Without a scroll range setValue(50) would be clamped to 0, and the shift check below would
    // have nothing to measure.
    ASSERT_TRUE(v.ScrollBarX()->maximum() > 0);
    v.ScrollBarX()->setValue(50);
    TextRecorder recorder(600, 400);
    QPainter g(&recorder);
    v.Paint(g);
    g.end();
    EXPECT_TRUE(recorder.Find(QStringLiteral("\u25BC")));
    EXPECT_FALSE(recorder.Find(QStringLiteral("\u25B6")));
    const double G = SmallGutter();
    const TextRecorder::Text* fold = recorder.Find(QStringLiteral("Collapse 4 context lines"));
    ASSERT_TRUE(fold);
    EXPECT_DOUBLE_EQ(fold->Point.x(), G + 12);
    // Other rows' texts move left with the horizontal offset, under the gutter.
    bool shifted = false;
    // The string 1 is recorded both as a line number and as row text, so every occurrence is
    // tried. With G = 68 the text is expected at 68 + 12 - 50 = 30.
    for (const TextRecorder::Text& t : recorder.Texts())
        shifted |= t.String == QStringLiteral("1") && std::abs(t.Point.x() - (G + 12 - 50)) < 0.01;
    EXPECT_TRUE(shifted);
}

TEST_F(DiffViewerPaintTest, LoadingPanelGeometryAndText) {
    const DiffPalette& p = DiffPalette::Light();
    QImage image(500, 300, QImage::Format_ARGB32);
    image.fill(p.Background.toQColor());
    {
        QPainter g(&image);
        DiffPainter::PaintLoading(g, 500, 300, 0.5, p);
    }
    // Panel (90, 120) 320 x 60; track (106, 158) 288 x 6; progress 144 wide.
    EXPECT_TRUE(Near(image.pixelColor(95, 150), p.Gutter.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(85, 150), p.Background.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(415, 150), p.Background.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(200, 117), p.Background.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(200, 122), p.Gutter.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(110, 161), p.Progress.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(245, 161), p.Progress.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(255, 161), p.Border.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(390, 161), p.Border.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(398, 161), p.Gutter.toQColor(), 0));
    EXPECT_TRUE(Near(image.pixelColor(200, 156), p.Gutter.toQColor(), 0));

    TextRecorder recorder(500, 300);
    QPainter g(&recorder);
    DiffPainter::PaintLoading(g, 500, 300, 0.5, p);
    g.end();
    const TextRecorder::Text* text = recorder.Find(QStringLiteral("Loading Diff... 50%"));
    ASSERT_TRUE(text);
    const QFontMetricsF metrics(DiffPainter::Font(), &recorder);
    EXPECT_DOUBLE_EQ(text->Point.x(), 106);
    EXPECT_NEAR(text->Point.y(), 120 + metrics.ascent() + 12, 0.01);
    EXPECT_EQ(Color::fromQColor(text->Pen), p.Secondary);

    // Too narrow for a track: no progress is drawn whatever the value.
    QImage narrow(72, 100, QImage::Format_ARGB32);
    narrow.fill(p.Background.toQColor());
    QPainter n(&narrow);
    // A value of 1.0 would fill the whole track, so a count of 0 shows that none was drawn.
    DiffPainter::PaintLoading(n, 72, 100, 1.0, p);
    n.end();
    EXPECT_EQ(ControlPaint::Count(narrow, narrow.rect(), p.Progress.toQColor(), 0), 0);
}

TEST_F(DiffViewerPaintTest, ScrollBarsFollowTheContent) {
    DiffRangeList rows;
    for (int i = 0; i < 40; ++i)
        rows << Row(DiffRange::Unchanged, i + 1, i + 1, QStringLiteral("r"));
    DiffViewer& v = ShowRows(rows);
    const double lh = LineHeight();
    // SmallGutter only fits one-digit numbers, so the width is worked out again for 40.
    const double G =
        std::max(42.0, QFontMetricsF(DiffPainter::Font(), &v).horizontalAdvance(QStringLiteral("40")) + 20) +
        26;
    QScrollBar* x = v.ScrollBarX();
    QScrollBar* y = v.ScrollBarY();
    EXPECT_TRUE(x->isHidden());
    EXPECT_FALSE(y->isHidden());
    EXPECT_EQ(y->maximum(), int(40 * lh - 400));
    EXPECT_EQ(y->pageStep(), 400);
    EXPECT_EQ(y->geometry(), QRect(586, 0, 14, 400));

    // The view's list shares its row objects with this one, so the longer text reaches the view
    // without setting diffs again; the next paint has to measure it afresh.
    rows[3]->Content = QString(300, QLatin1Char('w'));
    v.update();
    Render();
    const double widest = QFontMetricsF(DiffPainter::Font(), &v).horizontalAdvance(rows[3]->Content) + 32;
    const double vw = 600 - 14 - G;
    EXPECT_FALSE(x->isHidden());
    EXPECT_EQ(x->maximum(), int(widest - vw));
    EXPECT_EQ(x->geometry(), QRect(int(G), 386, int(vw), 14));
    // The two bars depend on each other: the horizontal one takes 14 from the height, so the
    // vertical range grows by 14 and its bar shortens to 386.
    EXPECT_EQ(y->maximum(), int(40 * lh - 386));
    EXPECT_EQ(y->geometry(), QRect(586, 0, 14, 386));

    // A computation under way hides both bars.
    v.setCompareText(QStringLiteral("x"));
    // Rendered at once, without WaitForRows, so the paint happens while the computation is still
    // pending.
    Render();
    EXPECT_TRUE(x->isHidden());
    EXPECT_TRUE(y->isHidden());
}

TEST_F(DiffViewerPaintTest, ScreenshotsOfEveryRowKind) {
    // Saved for a person to look at when QUENDREL_DIFF_SCREENSHOTS names a folder.
    const QString folder = qEnvironmentVariable("QUENDREL_DIFF_SCREENSHOTS");
    for (bool dark : {false, true}) {
        SetDark(dark);
        DiffViewer& v =
            ShowTexts(QStringLiteral("# Title\n\nintro\nA\nkeep 1\nkeep 2\nkeep 3\nkeep 4\nold line\n"
                                     "gone\nend"),
                      QStringLiteral("# Title\n\nintro\nkeep 1\nkeep 2\nkeep 3\nkeep 4\nnew line\n"
                                     "A\nadded\nend"),
                      1, QSize(560, 300));
        // Row 3 is keep 1, an unchanged line, so the picture also shows a plain selection.
        v.SelectLine(3, false);
        const QImage image = Render();
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(dark ? QStringLiteral("diff-dark.png")
                                                  : QStringLiteral("diff-light.png")));
    }
}

} // namespace
