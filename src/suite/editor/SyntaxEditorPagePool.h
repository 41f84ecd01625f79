#pragma once

#include "suite/web/SparePagePool.h"

#include <QString>

// A source editor's page made ready before the document that will show it asks for it. Loading the
// page starts the editors' renderer and runs the editor library, a few hundred milliseconds on an
// idle machine and seconds on a busy one, and until it has the source pane can show nothing. The
// pool keeps one page that has loaded (resting while nobody looks at it) for the next editor whose
// page is first asked for, which then shows its text by script at once. The page carries only
// what an editor needs at once (TarveshSyntaxEditor::HeadMarkup), so the page kept costs the
// renderer's own memory and little more.
//
// A page still loading is taken too: the editor that takes it shows its text once the load is done,
// which comes sooner than a page of its own would (and with one page loading, not two).
//
// A taken page is not replaced at once: the next one would load in the renderer of the editor the
// user is now typing in. It is made at the next Prepare, which the application calls once the next
// document shown is whole. Nothing is kept before the first Prepare or after Release (which also
// runs as the application ends, while the engine is still there).
class SyntaxEditorPagePool : public SparePagePool {
    Q_OBJECT

public:
    // Keeps one ready page for editors of that object name; starts it when there is none.
    static void Prepare(const QString& objectName);
    // Starts writing the text of the page for editors of that object name, on a thread of its own
    // at the program's priority, so that Prepare finds it written. The text is
    // hundreds of kilobytes of libraries: written by the first Prepare itself, it held the program
    // for tens of milliseconds right as the start-up document showed, when the user's first click
    // comes. Only the first call of a process starts a text.
    static void WritePageTextAhead(const QString& objectName);
    // Waits until the text started by WritePageTextAhead is written: it reads the program's
    // folders and libraries, which must outlive it.
    static void FinishWritingAhead();
    // Whether the text written ahead for editors of that name is there to use.
    static bool IsPageTextWritten(const QString& objectName);
    // The page made for editors of that object name, the caller's from now on, and whether it has
    // loaded (else its load is still under way); nullptr when none is there.
    static WebPageHost* Take(const QString& objectName, bool& loaded);
    // Whether a ready page is waiting.
    static bool IsReady();
    // Whether a page is there, loaded or still loading.
    static bool HasPage();
    // Keeps no page any more and deletes the one it had.
    static void Release();

private:
    SyntaxEditorPagePool();
    ~SyntaxEditorPagePool() override;
    static SyntaxEditorPagePool*& instance();

    void makeSpare();
    // The page's text for editors of that name: the one written ahead when it is ready, else
    // written now.
    static QByteArray pageText(const QString& objectName);

    QString mObjectName;
};
