#pragma once

#include "platform/DialogService.h"

class HeldMessageBox;

// The real dialogs, on QMessageBox, QFileDialog and QPrintDialog.
class QtDialogService : public DialogService {
public:
    int ShowMessage(QWidget* parent, const Message& message) override;
    QString OpenFile(QWidget* parent, const QString& title, const QList<FileType>& types,
                     const QString& folder = QString()) override;
    QStringList OpenFiles(QWidget* parent, const QString& title, const QList<FileType>& types,
                          const QString& folder = QString()) override;
    QString SelectFolder(QWidget* parent, const QString& title) override;
    bool Print(QWidget* parent, QPrinter* printer) override;

protected:
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                           const QList<FileType>& types) override;

private:
    // Puts a window of no owner over the window it is about, as the system keeps a dialog.
    static void placeOver(HeldMessageBox* box, QWidget* window);
};
