#pragma once

// Documents as the main window makes them (the document tests' fixture), git repositories (the
// git tests' fixture), and a set of menus whose command items have handlers, as the application
// binds them.
#include "../document/DocumentFixture.h"
#include "../git/GitRepository.h"

#include "EventWait.h"
#include "menus/SharedMenuBar.h"

#include <QAction>
#include <QSet>

namespace {

const char* const CommandNames[] = {
    "EditSettings",    "ExportDiffPDF", "ExportSourcePDF", "ExportVisualHTML",
    "ExportVisualPDF", "FileNew",       "FileOpen",        "FileSave",
    "FileSaveAs",      "GitAdd",        "GitCommit",       "GitFetch",
    "GitPush",         "GitRefresh",    "HelpAbout",       "HelpCheckforUpdates",
    "PrintDiff",       "PrintSource",   "PrintVisual",     "RecentClear",
};

class MenuTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        for (const char* name : CommandNames)
            menus.AddMenuHandler(QString::fromLatin1(name), [this, name] {
                ran << QString::fromLatin1(name);
                return true;
            });
    }

    bool enabled(const char* name) const { return menus.Item(QString::fromLatin1(name))->isEnabled(); }
    // The names among these whose items are enabled.
    QSet<QString> enabledOf(std::initializer_list<const char*> names) const {
        QSet<QString> result;
        for (const char* name : names)
            if (enabled(name))
                result.insert(QString::fromLatin1(name));
        return result;
    }
    // A document on path whose git runner has finished reading its state.
    RecordingDocument* settled(const QString& path, bool editable = true) {
        RecordingDocument* doc = make(path, editable);
        EXPECT_TRUE(EventWait::Until([doc] { return !doc->git->IsRunning(); }, 30000));
        QTest::qWait(100);
        EXPECT_TRUE(EventWait::Until([doc] { return !doc->git->IsRunning(); }, 30000));
        return doc;
    }

    SharedMenuBar menus;
    QStringList ran;
};

} // namespace
