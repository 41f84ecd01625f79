#include "TestEnvironment.h"

#include "services/BookmarkedFolderItem.h"
#include "services/FileTypeGroup1.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
class FileReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset() + QStringLiteral("/docs");
        QDir().mkpath(mRoot);
    }
    QString path(const QString& name) const { return QDir(mRoot).filePath(name); }
    QString mRoot;
};
} // namespace

TEST_F(FileReferenceTest, SaveInfoIsTheNativePathUnchanged) {
    const QString file = path(QStringLiteral("a b [c] <d> #e%20.md"));
    TestEnvironment::WriteFile(file, "# x");
    BookmarkedFolderItem item(file, FolderItem::PathMode::Native);
    EXPECT_EQ(item.SaveInfo(), file);
    EXPECT_EQ(item.SaveInfo(0), file);
    EXPECT_EQ(item.SaveInfo(7), file);
    EXPECT_EQ(item.NativePath(), file);
    EXPECT_EQ(item.Extension(), QStringLiteral("md"));
}

TEST_F(FileReferenceTest, FromSaveInfoRoundTripsExistingAndMissingFiles) {
    const QString existing = path(QStringLiteral("there.md"));
    TestEnvironment::WriteFile(existing, "x");
    const struct {
        QString text;
        bool isNil;
        bool exists;
    } cases[] = {
        {existing, false, true},
        {path(QStringLiteral("gone.md")), false, false},          // the file is gone, its folder is not
        {path(QStringLiteral("no-folder/gone.md")), true, false}, // the folder is gone too
        {QString(), true, false},
    };
    for (const auto& c : cases) {
        BookmarkedFolderItemPtr item = BookmarkedFolderItem::FromSaveInfo(c.text);
        EXPECT_EQ(item == nullptr, c.isNil) << c.text.toStdString();
        if (item) {
            EXPECT_EQ(item->SaveInfo(), c.text);
            EXPECT_EQ(item->Exists(), c.exists);
        }
    }
}

TEST_F(FileReferenceTest, RelativeTextsBecomeAbsolute) {
    TestEnvironment::WriteFile(path(QStringLiteral("rel.md")), "x");
    const QString old = QDir::currentPath();
    QDir::setCurrent(mRoot);
    BookmarkedFolderItemPtr item = BookmarkedFolderItem::FromSaveInfo(QStringLiteral("./sub/../rel.md"));
    QDir::setCurrent(old);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->NativePath(), path(QStringLiteral("rel.md")));
}

TEST_F(FileReferenceTest, FromFolderItemFollowsLinksAndPassesNil) {
    EXPECT_EQ(BookmarkedFolderItem::FromFolderItem(static_cast<const FolderItem*>(nullptr)), nullptr);
    EXPECT_EQ(BookmarkedFolderItem::CreateSaveInfo(nullptr), QString());

    const QString target = path(QStringLiteral("target.md"));
    TestEnvironment::WriteFile(target, "x");
    const QString link = path(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(target, link));
    FolderItem plain(link, FolderItem::PathMode::Native, false);
    EXPECT_EQ(plain.NativePath(), link);
    BookmarkedFolderItemPtr item = BookmarkedFolderItem::FromFolderItem(&plain);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->NativePath(), target);
    EXPECT_EQ(BookmarkedFolderItem::CreateSaveInfo(item.get()), target);
    EXPECT_EQ(BookmarkedFolderItem::CreateSaveInfo(&plain), link);
}

TEST_F(FileReferenceTest, ConstructionRaisesWhenTheFolderIsMissing) {
    EXPECT_THROW(FolderItem(path(QStringLiteral("missing/x.md")), FolderItem::PathMode::Native), IOException);
    EXPECT_THROW(FolderItem(QString(), FolderItem::PathMode::Native), IOException);
    EXPECT_EQ(
        FolderItem(QStringLiteral("file://") + path(QStringLiteral("a%20b.md")), FolderItem::PathMode::URL)
            .NativePath(),
        path(QStringLiteral("a b.md")));
}

TEST(FileTypeGroup1Test, ThreeTypesWithOneExtensionEach) {
    // The test main initialises them before anything else, as the program's start-up does.
    ASSERT_NE(FileTypeGroup1::MarkdownDocument(), nullptr);
    EXPECT_EQ(FileTypeGroup1::MarkdownDocument(), FileTypeGroup1::MarkdownDocument());
    const struct {
        const FileType* type;
        const char* name;
        const char* extension;
    } cases[] = {
        {FileTypeGroup1::MarkdownDocument(), "MarkdownDocument", ".md"},
        {FileTypeGroup1::HTMLdocument(), "HTMLdocument", ".html"},
        {FileTypeGroup1::PDFdocument(), "PDFdocument", ".pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->Name, QLatin1String(c.name));
        EXPECT_EQ(c.type->Extensions, QLatin1String(c.extension));
        EXPECT_TRUE(c.type->Imported);
        EXPECT_TRUE(c.type->MIMEType.isEmpty());
    }
    EXPECT_EQ(FileTypeGroup1::AllFileTypes().size(), 3);
    EXPECT_EQ(FileTypeGroup1::AllFileTypes().first(), FileTypeGroup1::MarkdownDocument());
    EXPECT_TRUE(FileTypeGroup1::MarkdownDocument()->Matches(QStringLiteral("/x/README.MD")));
    EXPECT_FALSE(FileTypeGroup1::MarkdownDocument()->Matches(QStringLiteral("/x/a.markdown")));
}
