#pragma once

#include "platform/DialogService.h"

#include <QString>

class QWidget;

// What an export, or a print into a file, that wrote nothing tells the user: one message, "The PDF
// file was not written: " and the reason in plain words (the system's cause, or what stopped the
// page), with the file's path under it when one was chosen. Every writer of such a file says it in
// these words, whichever view wrote it.
class FileNotWritten {
public:
    // kind names the file ("PDF", "HTML"); reason is a clause, the full stop is added.
    static QString Text(const QString& kind, const QString& reason);
    // The whole message; title is the document's name when the writer knows it.
    static DialogService::Message Message(const QString& kind, const QString& reason, const QString& path = {},
                                          const QString& title = {});
    // Shows the message now.
    static void Tell(QWidget* parent, const QString& kind, const QString& reason, const QString& path = {},
                     const QString& title = {});
    // Shows it from the event loop (see DialogService::ShowMessageLater): for a writer that learns of
    // the failure inside another object's signal or the engine's answer.
    static void TellLater(QWidget* parent, const QString& kind, const QString& reason, const QString& path = {},
                          const QString& title = {});
};
