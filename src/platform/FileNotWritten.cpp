/*
 * Builds the message about a file that was not written and shows it through DialogService, at once
 * or from the event loop. Tell and TellLater share Message, so the wording is the same both ways.
 */
#include "platform/FileNotWritten.h"

QString FileNotWritten::Text(const QString& kind, const QString& reason) {
    // Both values go in at one pass, so a "%1" inside the kind or reason stays as text.
    QString text = QStringLiteral("The %1 file was not written: %2").arg(kind, reason);
    // A reason that already ends in a full stop does not get a second one.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

DialogService::Message FileNotWritten::Message(const QString& kind, const QString& reason, const QString& path,
                                               const QString& title) {
    DialogService::Message message;
    message.Title = title;
    message.Text = Text(kind, reason);
    message.Explanation = path;
    message.Kind = DialogService::Icon::Caution;
    return message;
}

void FileNotWritten::Tell(QWidget* parent, const QString& kind, const QString& reason, const QString& path,
                          const QString& title) {
    DialogService::Instance().ShowMessage(parent, Message(kind, reason, path, title));
}

void FileNotWritten::TellLater(QWidget* parent, const QString& kind, const QString& reason, const QString& path,
                               const QString& title) {
    DialogService::ShowMessageLater(parent, Message(kind, reason, path, title));
}
