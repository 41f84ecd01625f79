#pragma once

// A document container as the main window makes it, with the settings, the dialogs and the file
// manager of the test's own.
#include "EventWait.h"
#include "RendererWork.h"
#include "TestEnvironment.h"

#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "document/MarkdownFile.h"
#include "document/MarkdownViewer.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QDir>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

constexpr int kReady = 60000;

// A document whose file-manager reveals are recorded instead of run.
class RecordingDocument : public MarkdownFile {
public:
    using MarkdownFile::MarkdownFile;
    QStringList revealed;

protected:
    void revealFile(const QString& path) override { revealed << path; }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mSettings = std::make_unique<SettingsProvider>(QStringLiteral("com.tarveshdarevirazuruza.quendrel"));
        SettingsAccess::SetOverride(mSettings.get());
        mDialogs = ScriptedDialogService::Install();
    }
    void TearDown() override {
        mDocs.clear();
        DialogService::SetInstance(nullptr);
        SettingsAccess::SetOverride(nullptr);
    }

    QString file(const QString& name, const QByteArray& content) {
        const QString path = QDir(mRoot).filePath(QStringLiteral("docs/") + name);
        TestEnvironment::WriteFile(path, content);
        return path;
    }
    QString pathOf(const QString& name) const { return QDir(mRoot).filePath(QStringLiteral("docs/") + name); }

    // A document made as the main window makes it, not yet opened.
    RecordingDocument* make(const QString& path, bool editable = true, QSize size = {800, 600}) {
        auto ref = path.isEmpty()
                       ? BookmarkedFolderItemPtr()
                       : std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native);
        mDocs.push_back(std::make_unique<RecordingDocument>(ref, editable));
        mDocs.back()->resize(size);
        return mDocs.back().get();
    }
    // What open waits for once the document is shown.
    enum class Wait { BothPages, Editor, Nothing };
    // Opens and shows the document, then waits as asked.
    RecordingDocument* open(const QString& path, bool editable = true, Wait wait = Wait::BothPages) {
        RecordingDocument* doc = make(path, editable);
        QSignalSpy ready(doc->editor, &TarveshWebUIControl::UIReady);
        Openable::OpenTree(doc);
        doc->show();
        // A page made slowly on a busy machine is waited for while its renderer works.
        if (wait != Wait::Nothing) {
            EXPECT_TRUE(RendererWork::Until([&ready] { return ready.count() > 0; }, [doc] {
                return doc->editor->Host() ? doc->editor->Host()->renderProcessPid() : qint64(-1);
            }));
        }
        if (wait == Wait::BothPages) {
            EXPECT_TRUE(RendererWork::Until([doc] { return doc->viewer->isLoaded(); }, doc->viewer->host()));
        }
        return doc;
    }

    // Opens and shows a document set up as the program sets one up: its rendered page is made once
    // the view shows (or something needs it), its editor's page once the source shows, and a
    // hidden page rests. Waits for nothing.
    RecordingDocument* openAsTheProgram(const QString& path) {
        RecordingDocument* doc = make(path);
        doc->viewer->setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        doc->editor->setPageDeferred(true);
        doc->viewer->host()->setFreezeWhenHidden([view = doc->viewer] { return view->isSettled(); });
        Openable::OpenTree(doc);
        doc->show();
        return doc;
    }

public:
    // Runs a script in a page and gives its result.
    static QVariant run(QWebEnginePage* page, const QString& script) {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(EventWait::Until([&] { return done; }, 60000)) << script.toStdString();
        return result;
    }

protected:
    QString mRoot;
    std::unique_ptr<SettingsProvider> mSettings;
    ScriptedDialogService* mDialogs = nullptr;
    std::vector<std::unique_ptr<RecordingDocument>> mDocs;
};

} // namespace
