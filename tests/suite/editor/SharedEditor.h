#pragma once

// One editor page shared by the tests of an executable: the page (several megabytes of editor
// library) loads once, on first use, and goes when the tests end. Each test starts from a known
// state of that page (markdown mode, no folds, breakpoints or annotations) and loads its own text.
#include "EditorProbes.h"

#include "EventWait.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QDesktopServices>
#include <QTest>
#include <gtest/gtest.h>

inline constexpr int PageTimeoutMs = 120000;
inline constexpr int EventTimeoutMs = 60000;

// Register with ::testing::AddGlobalTestEnvironment(new SharedEditor) in the test file.
class SharedEditor : public ::testing::Environment {
public:
    // Takes the URLs the program asks the desktop to open, so that no test starts a browser or a
    // file manager.
    inline static UrlRecorder* catcher = nullptr;

    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete editor;
        editor = nullptr;
        delete catcher;
        catcher = nullptr;
    }

    static TarveshSyntaxEditor* Get() {
        if (!editor) {
            catcher = new UrlRecorder;
            QDesktopServices::setUrlHandler(QStringLiteral("file"), catcher, "open");
            editor = new TarveshSyntaxEditor;
            editor->resize(900, 600);
            editor->show();
            editor->Open();
            if (!EventWait::Until([] { return editor->isReady(); }, PageTimeoutMs))
                ADD_FAILURE() << "The editor page did not report ready";
        }
        return editor;
    }

private:
    inline static TarveshSyntaxEditor* editor = nullptr;
};

class SharedEditorTest : public ::testing::Test {
protected:
    TarveshSyntaxEditor* editor = nullptr;

    void SetUp() override {
        editor = SharedEditor::Get();
        ASSERT_TRUE(editor->isReady());
        editor->setMode(TarveshSyntaxEditor::Modes::markdown);
        eval(QStringLiteral(
            "editor.session.unfold(); editor.exitMultiSelectMode && editor.exitMultiSelectMode();"
            "editor.session.clearBreakpoints(); editor.session.clearAnnotations(); 1;"));
    }

    // Evaluates script in the editor page and gives its value as text; also waits for every script
    // sent before it, as the page runs scripts in order.
    QString eval(const QString& script) {
        const std::optional<QString> value = editor->Host()->EvaluateText(script, 30000);
        EXPECT_TRUE(value.has_value()) << "no answer to " << script.toStdString();
        return value.value_or(QString());
    }

    // A fresh text with an empty undo history and the cursor at the start.
    void load(const QString& text) {
        editor->setText(text);
        editor->ClearHistory();
        editor->setSelLength(0);
        editor->setSelStart(0);
        ASSERT_EQ(eval(QStringLiteral("editor.getValue();")), text);
    }

    void select(qint64 start, qint64 length) {
        editor->setSelStart(start);
        editor->setSelLength(length);
        eval(QStringLiteral("1;"));
    }

    QString pageText() { return eval(QStringLiteral("editor.getValue();")); }
    QString selectedText() { return eval(QStringLiteral("editor.getSelectedText();")); }
    QString cursor() {
        return eval(QStringLiteral("var c = editor.getCursorPosition(); c.row + ',' + c.column;"));
    }
};
