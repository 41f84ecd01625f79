#include "platform/QtDialogService.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace {
QString filterOf(const QList<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types)
        filters << type.DialogFilter();
    return filters.join(QStringLiteral(";;"));
}
} // namespace

int QtDialogService::ShowMessage(QWidget* parent, const Message& message) {
    QMessageBox box(parent);
    box.setWindowTitle(message.Title);
    box.setText(message.Text);
    box.setInformativeText(message.Explanation);
    switch (message.Kind) {
    case Icon::Note:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Caution:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QList<QPushButton*> buttons;
    for (int i = 0; i < message.Buttons.size(); ++i) {
        const auto role = i == message.CancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons << box.addButton(message.Buttons[i], role);
    }
    if (message.DefaultButton >= 0 && message.DefaultButton < buttons.size())
        box.setDefaultButton(buttons[message.DefaultButton]);
    if (message.CancelButton >= 0 && message.CancelButton < buttons.size())
        box.setEscapeButton(buttons[message.CancelButton]);
    box.exec();
    const int index = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return index >= 0 ? index : message.CancelButton;
}

QString QtDialogService::OpenFile(QWidget* parent, const QString& title, const QList<FileType>& types) {
    return QFileDialog::getOpenFileName(parent, title, {}, filterOf(types));
}

QStringList QtDialogService::OpenFiles(QWidget* parent, const QString& title, const QList<FileType>& types) {
    return QFileDialog::getOpenFileNames(parent, title, {}, filterOf(types));
}

QString QtDialogService::SaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                  const QList<FileType>& types) {
    QFileDialog dialog(parent, title, suggestedPath, filterOf(types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A bare name gets the type's extension inside the dialog, so that the dialog asks before
    // replacing an existing file of that full name.
    if (types.size() == 1 && types.first().Extensions.startsWith(u'.'))
        dialog.setDefaultSuffix(types.first().Extensions.mid(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString QtDialogService::SelectFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

bool QtDialogService::Print(QWidget* parent, QPrinter* printer) {
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
