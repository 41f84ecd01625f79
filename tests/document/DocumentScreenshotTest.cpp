#include "DocumentFixture.h"

#include "EventWait.h"
#include "diff/DiffViewer.h"
#include "platform/FakeAppearance.h"
#include "suite/colours/TarveshColorsWindows.h"

#include <QImage>

namespace {

class DocumentScreenshotTest : public DocumentTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        auto appearance = std::make_unique<FakeAppearance>();
        appearance->DarkMode = GetParam();
        Appearance::SetInstance(std::move(appearance));
        TarveshColors::Windows::Reset();
    }
    void TearDown() override {
        DocumentTest::TearDown();
        TarveshColors::Windows::Reset();
        Appearance::SetInstance(nullptr);
    }
};

// The document side by side with its difference pane, drawn whole. With QUENDREL_SCREENSHOT_DIR
// set, the picture is kept there for a look.
TEST_P(DocumentScreenshotTest, SideBySideWithDifferences) {
    const bool dark = GetParam();
    RecordingDocument* doc = open(file(QStringLiteral("shot.md"),
                                       "# Quarterly notes\n\nThe first paragraph stays.\n\n- one\n- two\n\n"
                                       "```js\nconst answer = 42;\n```\n"));
    doc->resize(1200, 800);
    doc->setSourceCode(
        QStringLiteral("# Quarterly notes\n\nThe first paragraph was edited.\n\n- one\n- two\n- three\n\n"
                       "```js\nconst answer = 42;\n```\n"));
    doc->setIsDiffVisible(true);
    doc->initView(2);
    ASSERT_TRUE(EventWait::Until([doc] { return doc->diff->isVisible() && doc->editor->isVisible(); }, 60000));
    // The difference pane is drawn: the bottom band holds more than one colour.
    const QRect band = doc->ControlBounds(doc->diff);
    QImage shot;
    const auto drawn = [&] {
        shot = doc->grab().toImage();
        QSet<QRgb> colours;
        for (int y = band.top() + 5; y < band.bottom(); y += 7)
            for (int x = 5; x < band.right(); x += 11)
                colours.insert(shot.pixel(x, y));
        return colours.size() > 2;
    };
    EXPECT_TRUE(EventWait::Until(drawn, 60000));
    ASSERT_EQ(shot.size(), QSize(1200, 800) * doc->devicePixelRatioF());
    const QByteArray folder = qgetenv("QUENDREL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // A picture to look at: the pages have had time to draw too.
        QTest::qWait(3000);
        shot = doc->grab().toImage();
        shot.save(
            QDir(QString::fromLocal8Bit(folder)).filePath(dark ? "document-dark.png" : "document-light.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, DocumentScreenshotTest, ::testing::Values(false, true));

} // namespace
