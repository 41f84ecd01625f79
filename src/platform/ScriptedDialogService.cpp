/*
 * A dialog call appends its Shown record to mHistory first and then takes its answer from a queue
 * filled beforehand. Messages, paths and prints have separate queues, each used up in order. With
 * no answer waiting, paths and prints count as cancelled, while a message turns to OnShown or to
 * its own fallback button.
 */
#include "platform/ScriptedDialogService.h"

#include <QPrinter>

QStringList ScriptedDialogService::MessageTexts() const {
    QStringList texts;
    for (const Shown& shown : mHistory)
        if (shown.Kind == QStringLiteral("message"))
            texts << shown.Content.Text;
    return texts;
}

int ScriptedDialogService::ShowMessage(QWidget* parent, const Message& message) {
    // Held until the function returns, so OnShown runs within its lifetime.
    const OnScreen onScreen;
    mHistory.append({QStringLiteral("message"), message, message.Title, {}, {}, parent ? parent->window() : nullptr});
    if (!mMessageAnswers.isEmpty()) {
        // The caption must match exactly. One that names no button is still used up and falls
        // through to the cancel or default button, without asking OnShown.
        const int index = int(message.Buttons.indexOf(mMessageAnswers.dequeue()));
        if (index >= 0)
            return index;
    } else if (OnShown) {
        const int index = int(message.Buttons.indexOf(OnShown(message)));
        if (index >= 0)
            return index;
    }
    return message.CancelButton >= 0 ? message.CancelButton : message.DefaultButton;
}

// Open, save and folder dialogs share this queue, so paths must be queued in the order the dialogs
// appear.
QString ScriptedDialogService::nextPath() {
    return mPathAnswers.isEmpty() ? QString() : mPathAnswers.dequeue();
}

QString ScriptedDialogService::OpenFile(QWidget*, const QString& title, const QList<FileType>&,
                                        const QString& folder) {
    mHistory.append({QStringLiteral("open"), {}, title, folder, {}, {}});
    return nextPath();
}

QStringList ScriptedDialogService::OpenFiles(QWidget*, const QString& title, const QList<FileType>&,
                                             const QString& folder) {
    mHistory.append({QStringLiteral("open"), {}, title, folder, {}, {}});
    // "a\nb" gives two paths; skipping empty parts makes a cancelled answer an empty list, not a
    // list of one empty path.
    return nextPath().split(u'\n', Qt::SkipEmptyParts);
}

QString ScriptedDialogService::chooseSaveFile(QWidget*, const QString& title, const QString& suggestedPath,
                                              const QList<FileType>&) {
    mHistory.append({QStringLiteral("save"), {}, title, suggestedPath, {}, {}});
    return nextPath();
}

QString ScriptedDialogService::SelectFolder(QWidget*, const QString& title) {
    mHistory.append({QStringLiteral("folder"), {}, title, {}, {}, {}});
    return nextPath();
}

bool ScriptedDialogService::Print(QWidget*, QPrinter* printer) {
    // Recorded before the output name changes below, so the history keeps the file the printer
    // proposed.
    mHistory.append({QStringLiteral("print"), {}, {}, printer->outputFileName(), printer->docName(), {}});
    const QString path = mPrintAnswers.isEmpty() ? QString() : mPrintAnswers.dequeue();
    if (path.isEmpty())
        return false;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return true;
}
