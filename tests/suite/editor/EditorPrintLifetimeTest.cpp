// An editor, or its whole window, closed while the editor's source is being printed.
#include "EventWait.h"
#include "TestEnvironment.h"

#include "platform/DialogService.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <tuple>

namespace {
constexpr int PageTimeoutMs = 120000;

// The hidden print views: plain web views, unlike the editors' own.
int printViews() {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->metaObject() == &QWebEngineView::staticMetaObject)
            ++count;
    return count;
}

// Parameters: into a PDF file (else through the print dialog); the whole window closes (else the
// editor alone).
class EditorPrintLifetimeTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        dialogs = ScriptedDialogService::Install();
    }
    void TearDown() override { DialogService::SetInstance(nullptr); }

    ScriptedDialogService* dialogs = nullptr;
};
} // namespace

// The engine keeps printing after the editor has gone: the print view must neither go in the middle
// of the print (the engine does not survive that) nor stay after it, and its printer must live as
// long as it prints.
TEST_P(EditorPrintLifetimeTest, ClosingWhilePrintingLetsThePrintEndAndThePrintViewGo) {
    const auto [toPdf, closeWindow] = GetParam();
    const QString path = QDir(TestEnvironment::Root()).filePath(QStringLiteral("out.pdf"));
    if (toPdf)
        dialogs->AnswerPath(path);
    else
        dialogs->AnswerPrint(path);

    QPointer<QWidget> window = new QWidget;
    window->resize(900, 600);
    QPointer<TarveshSyntaxEditor> editor = new TarveshSyntaxEditor(window);
    editor->resize(900, 600);
    window->show();
    editor->Open();
    ASSERT_TRUE(EventWait::Until([&] { return editor->isReady(); }, PageTimeoutMs));
    editor->setText(QStringLiteral("# Printed\n\nwhile the editor goes\n"));
    const int viewsBefore = printViews();

    if (toPdf)
        editor->PrintToPDF(QStringLiteral("title"));
    else
        editor->PrintDocument(QStringLiteral("title"));
    // The dialog has been answered: the engine is now printing.
    ASSERT_TRUE(EventWait::Until([&] { return !dialogs->History().isEmpty(); }, PageTimeoutMs));
    if (closeWindow)
        delete window.data();
    else
        delete editor.data();

    EXPECT_TRUE(EventWait::Until([&] { return printViews() == viewsBefore; }, PageTimeoutMs));
    if (!toPdf) {
        EXPECT_TRUE(TestEnvironment::ReadFile(path).startsWith("%PDF-"));
    }
    delete window.data();
}

INSTANTIATE_TEST_SUITE_P(PrintAndPdf, EditorPrintLifetimeTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));
