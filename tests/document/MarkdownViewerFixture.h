#pragma once

// The rendered view's test fixture: a shown view whose ways out of the program are recorded.
#include "EventWait.h"
#include "TestEnvironment.h"

#include "document/MarkdownViewer.h"
#include "platform/KnownFolders.h"
#include "platform/ScriptedDialogService.h"
#include "suite/web/WebPageHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {
constexpr int WaitMs = 60000;

// A view whose ways out of the program (opening documents, the system's URL handler, the file
// manager) are recorded instead of taken.
class RecordingViewer : public MarkdownViewer {
public:
    std::vector<std::pair<QString, bool>> opened;
    // The fragment each opened file was to scroll to.
    QStringList openedFragments;
    QList<BookmarkedFolderItemPtr> recents;
    QList<QUrl> external;
    QStringList revealed;

protected:
    void openFile(const BookmarkedFolderItemPtr& file, bool newWindow, const QString& fragment) override {
        opened.emplace_back(file->NativePath(), newWindow);
        openedFragments << fragment;
    }
    QList<BookmarkedFolderItemPtr> recentFiles() const override { return recents; }
    void openExternalURL(const QUrl& url) override { external << url; }
    void revealFile(const QString& path) override { revealed << path; }
};

// A new view showing markdown from a full load; gives its content's HTML.
// Whether the page has been read to its end (its scripts after the render included).
[[maybe_unused]] bool pageRead(MarkdownViewer& view) {
    return view.host()->EvaluateText(QStringLiteral("document.readyState"), WaitMs).value_or(QString()) !=
           QStringLiteral("loading");
}

[[maybe_unused]] QString freshRender(const QString& markdown) {
    RecordingViewer fresh;
    fresh.resize(900, 700);
    fresh.show();
    QSignalSpy headings(&fresh, &MarkdownViewer::HeadingsAvailable);
    fresh.LoadContent(markdown);
    if (!headings.wait(WaitMs))
        ADD_FAILURE() << "no headings from the fresh view";
    // The headings come while the page is still being read; its code is coloured once the
    // highlighter after the render script has loaded, as the program's export waits for.
    if (!EventWait::Until([&] { return pageRead(fresh); }, WaitMs))
        ADD_FAILURE() << "the fresh page was never read to its end";
    return fresh.host()
        ->EvaluateText(QStringLiteral("corvelPage.html()"), WaitMs)
        .value_or(QStringLiteral("?"));
}

class MarkdownViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        dialogs = ScriptedDialogService::Install();
        makeViewer();
    }
    // A new shown view in place of the last, whose headings and search counts are recorded.
    void makeViewer() {
        viewer = std::make_unique<RecordingViewer>();
        viewer->resize(900, 700);
        viewer->show();
        QObject::connect(viewer.get(), &MarkdownViewer::HeadingsAvailable,
                         [this](const HeadingTree& tree) { trees.push_back(tree.Nodes()); });
        QObject::connect(viewer.get(), &MarkdownViewer::SearchResultsCount,
                         [this](qint64 count) { counts.push_back(count); });
    }
    void TearDown() override {
        viewer.reset();
        DialogService::SetInstance(nullptr);
    }

    // Shows markdown and waits for the headings that follow.
    void show(const QString& markdown) {
        const size_t before = trees.size();
        viewer->LoadContent(markdown);
        ASSERT_TRUE(waitUntil([&] { return trees.size() > before; })) << "no headings arrived";
        ASSERT_TRUE(waitUntil([&] { return pageRead(*viewer); })) << "the page was never read to its end";
    }

    // Runs the event loop until condition holds; false when it still does not after WaitMs.
    static bool waitUntil(const std::function<bool()>& condition) {
        return EventWait::Until(condition, WaitMs);
    }

    QString eval(const QString& script) {
        const std::optional<QString> value = viewer->host()->EvaluateText(script, WaitMs);
        EXPECT_TRUE(value.has_value()) << script.toStdString();
        return value.value_or(QString());
    }

    // Clicks the first link whose href attribute is href, as the user would.
    void click(const QString& href) {
        const QString selector =
            QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("a[href=\"%1\"]").arg(href)})
                                  .toJson(QJsonDocument::Compact));
        ASSERT_EQ(eval(QStringLiteral("(function() { const a = document.querySelector(%1[0]);"
                                      " if (!a) return 'missing'; a.click(); return 'clicked'; })()")
                           .arg(selector)),
                  QStringLiteral("clicked"))
            << href.toStdString();
    }

    QString documentFolder() {
        const QString folder = QDir(TestEnvironment::Root()).filePath(QStringLiteral("home/docs/current"));
        QDir().mkpath(folder);
        return folder;
    }

    // Pictures named by addresses relative to the document come from its folder, and once it has
    // been saved into another folder, from that one.
    void showsPicturesFromTheDocumentsFolder() {
        const QString folder = documentFolder();
        const QString moved = QDir(folder).filePath(QStringLiteral("../moved"));
        const auto picture = [](const QString& path, int side) {
            QDir().mkpath(QFileInfo(path).path());
            QImage image(side, side, QImage::Format_RGB32);
            image.fill(Qt::green);
            ASSERT_TRUE(image.save(path)) << path.toStdString();
        };
        picture(QDir(folder).filePath(QStringLiteral("pic.png")), 4);
        picture(QDir(folder).filePath(QStringLiteral("sub dir/pic.png")), 6);
        picture(QDir(moved).filePath(QStringLiteral("pic.png")), 8);
        const auto widths = [this] {
            return eval(QStringLiteral("Array.from(document.images, i => i.naturalWidth).join()"));
        };
        viewer->setPath(std::make_shared<FolderItem>(QDir(folder).filePath(QStringLiteral("doc.md")),
                                                     FolderItem::PathMode::Native));
        show(QStringLiteral("# Pictures\n\n![a](pic.png) ![b](sub%20dir/pic.png) ![c](<./sub dir/pic.png>)\n"));
        EXPECT_TRUE(waitUntil([&] { return widths() == QStringLiteral("4,6,6"); })) << widths().toStdString();
        viewer->setPath(std::make_shared<FolderItem>(QDir(moved).filePath(QStringLiteral("doc.md")),
                                                     FolderItem::PathMode::Native));
        show(QStringLiteral("# Pictures\n\n![a](pic.png) saved elsewhere\n"));
        EXPECT_TRUE(waitUntil([&] { return widths() == QStringLiteral("8"); })) << widths().toStdString();
    }

    // The page files of the view's page.
    QStringList pageFiles() {
        // After the view has gone, its last folder is looked at (and should be gone with it).
        if (viewer)
            pageFolder = viewer->host()->PageFolder();
        return pageFolder.isEmpty() ? QStringList()
                                    : QDir(pageFolder).entryList({QStringLiteral("*.html")}, QDir::Files);
    }

    ScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<RecordingViewer> viewer;
    std::vector<Json::Value> trees;
    std::vector<qint64> counts;
    QString pageFolder;
};

[[maybe_unused]] Json::Value node(int level, const char* id, const char* text,
                                  Json::Value children = Json::Value::array()) {
    Json::Value value = Json::Value::object();
    value["level"] = level;
    value["id"] = id;
    value["text"] = text;
    value["children"] = std::move(children);
    return value;
}
} // namespace
