/*
 * Drives real main windows through pinning and checks both the stored "pinnedFiles" text and the
 * explorer's rows. A pin made in one window reaches later windows only through that setting, so
 * the first test compares the two after each step, then opens more windows over the same settings.
 * The second test writes the setting by hand and checks which rows a new window makes of it.
 */
#include "MainWindowFixture.h"

#include "platform/Json.h"

namespace {
class PinnedDocumentsTest : public MainWindowFixture {
protected:
    // The fallback text tells a setting that was never written from one holding an empty list.
    QString pins() { return mSettings->Lookup(QStringLiteral("pinnedFiles"), QStringLiteral("(absent)")); }
    static QString array(const QStringList& paths) {
        Json::Value value = Json::Value::array();
        for (const QString& path : paths)
            value.push_back(Json::Std(path));
        return Json::Dump(value);
    }
};

TEST_F(PinnedDocumentsTest, PinsKeepTheirOrderAcrossWindowsAndStarts) {
    const QString a = file(QStringLiteral("a.md"));
    const QString b = file(QStringLiteral("b.md"));
    const QString c = file(QStringLiteral("c.md"));
    windowMain* w = window();
    EXPECT_EQ(pins(), QStringLiteral("(absent)"));
    for (const QString& path : {a, b, c})
        w->OpenDocument(ref(path), true);
    // Row 0 is Home, so row 1 is a.md.
    w->pinFile(1);
    EXPECT_EQ(pins(), array({a}));
    // A newer pin goes in front: b.md moves from row 2 to row 1 and pushes a.md down, which is why
    // the next call on row 2 unpins a.md.
    w->pinFile(2);
    EXPECT_EQ(pins(), array({b, a}));
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("b.md"), QStringLiteral("a.md"),
                                      QStringLiteral("c.md")}));
    // Unpinning a leaves its row where it is.
    w->pinFile(2);
    EXPECT_EQ(pins(), array({b}));
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("b.md"), QStringLiteral("a.md"),
                                      QStringLiteral("c.md")}));
    w->pinFile(3);
    EXPECT_EQ(pins(), array({c, b}));
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("c.md"), QStringLiteral("b.md"),
                                      QStringLiteral("a.md")}));
    // The current document stays current while rows move.
    EXPECT_EQ(w->currentViewer()->path->NativePath(), c);

    // Another window, and one after a restart, open the pins in the setting's order, unselected.
    windowMain* second = window();
    EXPECT_EQ(labels(second),
              (QStringList{QStringLiteral("Home"), QStringLiteral("c.md"), QStringLiteral("b.md")}));
    EXPECT_EQ(second->explorer()->SelectedRowIndex(), 0);
    // The windows go first, because assigning mSettings destroys the settings object they were
    // opened with.
    delete w;
    delete second;
    mSettings = std::make_unique<CountingSettings>(QStringLiteral("com.tarveshdarevirazuruza.quendrel"));
    // The override is a raw pointer, so it has to be set again before the next window opens.
    SettingsAccess::SetOverride(mSettings.get());
    EXPECT_EQ(labels(window()),
              (QStringList{QStringLiteral("Home"), QStringLiteral("c.md"), QStringLiteral("b.md")}));
    // "Open in New Window" windows do not load them.
    EXPECT_EQ(labels(window(false)), QStringList{QStringLiteral("Home")});
}

TEST_F(PinnedDocumentsTest, AMalformedSettingOrEntriesThatNameNoFileAreSkipped) {
    const QString a = file(QStringLiteral("a.md"));
    const QString folder = QDir(mRoot).filePath(QStringLiteral("folder"));
    // The folder must exist, so that its entry is skipped for being a folder and not for being
    // missing.
    QDir().mkpath(folder);
    for (const QString& value :
         {QStringLiteral("{not json"), QStringLiteral("{\"a\":1}"),
          QStringLiteral("[1, null, \"\", \"/no/such/file.md\", \"%1\", \"%2\"]").arg(folder, a)}) {
        mSettings->setValue(QStringLiteral("pinnedFiles"), value);
        windowMain* w = window();
        // Only the array value starts with a bracket, and a.md is its one entry that names a file.
        const QStringList expected = value.startsWith(u'[')
                                         ? QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}
                                         : QStringList{QStringLiteral("Home")};
        EXPECT_EQ(labels(w), expected) << value.toStdString();
    }
}
} // namespace
