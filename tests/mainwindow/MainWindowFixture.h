#pragma once

#include "EventWait.h"
#include "TestEnvironment.h"

#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "document/MarkdownFile.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/windowMain.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// A settings store that counts the lookups of each key.
class CountingSettings : public SettingsProvider {
public:
    using SettingsProvider::SettingsProvider;
    QString Lookup(const QString& key, const QString& defaultValue) override {
        ++Lookups[key];
        return SettingsProvider::Lookup(key, defaultValue);
    }
    QHash<QString, int> Lookups;
};

// Real main windows on a fresh home, settings store and scripted dialogs.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mSettings = std::make_unique<CountingSettings>(QStringLiteral("com.tarveshdarevirazuruza.quendrel"));
        SettingsAccess::SetOverride(mSettings.get());
        mDialogs = ScriptedDialogService::Install();
    }
    void TearDown() override {
        for (const QPointer<windowMain>& window : mWindows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DialogService::SetInstance(nullptr);
        SettingsAccess::SetOverride(nullptr);
    }

    QString file(const QString& relative, const QByteArray& content = "# Title\n\nText\n") {
        const QString path = QDir(mRoot).filePath(relative);
        TestEnvironment::WriteFile(path, content);
        return path;
    }
    static BookmarkedFolderItemPtr ref(const QString& path) {
        return std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native);
    }

    windowMain* window(bool loadPins = true, windowMain::Filling filling = windowMain::Filling::AtOpening) {
        auto* w = new windowMain(loadPins, nullptr, filling);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        mWindows.append(w);
        return w;
    }

    static QStringList labels(windowMain* w) {
        QStringList texts;
        for (int row = 0; row <= w->explorer()->LastRowIndex(); ++row)
            texts << w->explorer()->CellTextAt(row);
        return texts;
    }
    static int visibleDocuments(windowMain* w) {
        int count = 0;
        for (MarkdownFile* doc : w->Documents())
            count += doc->isVisible() ? 1 : 0;
        return count;
    }
    static int rowOf(windowMain* w, const QString& label) {
        for (int row = 0; row <= w->explorer()->LastRowIndex(); ++row)
            if (w->explorer()->CellTextAt(row) == label)
                return row;
        return -1;
    }
    // Expands a document's row once its headings have come, and every heading row under it; gives
    // the heading rows in the document's order (none when the headings did not come).
    static QList<int> expandHeadings(windowMain* w, int docRow) {
        ExplorerList* list = w->explorer();
        list->setRowExpandedAt(docRow, true);
        if (!EventWait::Until([&] { return !list->CellTagAt(docRow).isEmpty(); }, 60000))
            return {};
        for (int row = docRow + 1; row <= list->LastRowIndex(); ++row)
            if (list->RowExpandableAt(row))
                list->setRowExpandedAt(row, true);
        QList<int> rows;
        for (int row = docRow + 1; row <= list->LastRowIndex() && list->RowTagAt(row).typeId() == QMetaType::QString;
             ++row)
            rows << row;
        return rows;
    }
    // A click of the user's on an explorer row, away from its disclosure widget; or on that widget.
    static void clickRow(ExplorerList* list, int row, bool onDisclosure = false) {
        list->scrollToItem(list->ItemAtRow(row));
        const QRect rect = list->visualItemRect(list->ItemAtRow(row));
        const int x = onDisclosure ? list->indentation() * list->RowDepthAt(row) + list->indentation() / 2
                                   : rect.left() + rect.width() / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }
    // Waits until the document's editor has its text, so that its state is the file's.
    static bool ready(MarkdownFile* doc, int timeoutMs = 60000) {
        return EventWait::Until([&] { return doc->editor && doc->editor->isReady() && !doc->editor->WaitingForText(); },
                                timeoutMs);
    }

    QString mRoot;
    std::unique_ptr<CountingSettings> mSettings;
    ScriptedDialogService* mDialogs = nullptr;
    QList<QPointer<windowMain>> mWindows;
};
