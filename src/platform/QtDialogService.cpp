#include "platform/QtDialogService.h"

#include "platform/HeldMessageBox.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QWindow>

namespace {
QString filterOf(const QList<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types)
        filters << type.DialogFilter();
    return filters.join(QStringLiteral(";;"));
}
} // namespace

int QtDialogService::ShowMessage(QWidget* parent, const Message& message) {
    const OnScreen onScreen;
    // Owned by no window, so that no window's closing or deletion takes it along before it is
    // answered; it stands over the window it is about, and holds the whole program meanwhile.
    // Watched all the same: whatever deletes it ends the question unanswered.
    const QPointer<HeldMessageBox> box = new HeldMessageBox(nullptr);
    box->setWindowModality(Qt::ApplicationModal);
    // A name or a server's words in plain text show their direction marks: they cannot turn the
    // message around. (Rich text is the program's own.)
    const bool plain = message.TextFormat == Format::Plain;
    box->setWindowTitle(PlainText::WindowTitle(message.Title));
    box->setText(plain ? PlainText::ShowDirectionMarks(message.Text) : message.Text);
    box->setInformativeText(plain ? PlainText::ShowDirectionMarks(message.Explanation) : message.Explanation);
    const Qt::TextFormat format = plain ? Qt::PlainText : Qt::RichText;
    box->setTextFormat(format);
    // The box gives its explanation label no format of its own (it reads markup into what merely
    // looks like it), and lets it open the links it shows: in a message nothing but its buttons
    // acts. Set after both texts, on the labels they made.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(format);
        label->setOpenExternalLinks(false);
    }
    switch (message.Kind) {
    case Icon::Note:
        box->setIcon(QMessageBox::Information);
        break;
    case Icon::Caution:
        box->setIcon(QMessageBox::Warning);
        break;
    case Icon::Stop:
        box->setIcon(QMessageBox::Critical);
        break;
    }
    QList<QPushButton*> buttons;
    for (int i = 0; i < message.Buttons.size(); ++i) {
        const auto role = i == message.CancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons << box->addButton(message.Buttons[i], role);
    }
    if (message.DefaultButton >= 0 && message.DefaultButton < buttons.size())
        box->setDefaultButton(buttons[message.DefaultButton]);
    if (message.CancelButton >= 0 && message.CancelButton < buttons.size())
        box->setEscapeButton(buttons[message.CancelButton]);
    placeOver(box, parent ? parent->window() : QApplication::activeWindow());
    // A box hidden without an answer is shown again and waited for. A wait ended from outside
    // while the box still stands (the program ends) gives up on the answer.
    do
        box->exec();
    while (box && !box->IsAnswered() && !box->isVisible());
    if (!box)
        return message.CancelButton;
    const int index = int(buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton())));
    delete box.data();
    return index >= 0 ? index : message.CancelButton;
}

void QtDialogService::placeOver(HeldMessageBox* box, QWidget* window) {
    if (!window || window == box || !window->isVisible())
        return;
    box->winId();
    if (box->windowHandle() && window->windowHandle())
        box->windowHandle()->setTransientParent(window->windowHandle());
    box->setAnchor(window);
}

QString QtDialogService::OpenFile(QWidget* parent, const QString& title, const QList<FileType>& types,
                                  const QString& folder) {
    return QFileDialog::getOpenFileName(parent, title, folder, filterOf(types));
}

QStringList QtDialogService::OpenFiles(QWidget* parent, const QString& title, const QList<FileType>& types,
                                       const QString& folder) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filterOf(types));
}

QString QtDialogService::chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                        const QList<FileType>& types) {
    // Watched like the message box: its parent may go while it is open.
    const QPointer<QFileDialog> dialog = new QFileDialog(parent, title, suggestedPath, filterOf(types));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The program asks before an existing file is replaced (SaveFile), in plain text: the dialog's
    // own question would lay a name that looks like markup out as markup.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // A bare name gets the type's extension inside the dialog, so that the question names the
    // file that would be replaced.
    if (types.size() == 1 && types.first().Extensions.startsWith(u'.'))
        dialog->setDefaultSuffix(types.first().Extensions.mid(1));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    delete dialog.data();
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

QString QtDialogService::SelectFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

bool QtDialogService::Print(QWidget* parent, QPrinter* printer) {
    const QPointer<QPrintDialog> dialog = new QPrintDialog(printer, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;
    delete dialog.data();
    return accepted;
}
