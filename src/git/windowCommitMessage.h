#pragma once

#include "controls/lsWindow.h"

#include <QPointer>

class ColoredButton;
class ColoredTextArea;
class ColoredTextField;
class DesktopRectangle;
class FileGit;
class QLabel;
class QPushButton;

// The modal dialog in which the user writes a commit message for one document: a subject (at most
// 50 characters, required: Commit is enabled only with one) and a description of as many lines as
// it needs (Return in it starts a new line). Commit (Return in the subject, Ctrl+Return anywhere) hands both
// to the document's git runner and closes once git has made the commit; when git refuses it, git's message is
// shown and the dialog stays open with what was typed. Cancel (or Escape) asks the runner to read the file's
// status again and closes; the close box only closes.
class windowCommitMessage : public lsWindow {
    Q_OBJECT

public:
    // Builds the window for git (none: Commit only closes). Not yet shown.
    explicit windowCommitMessage(FileGit* git);
    ~windowCommitMessage() override;

    FileGit* git() const;

    // The controls, looked up by name.
    DesktopRectangle* rectTitlebar() const;
    QLabel* labelTitle() const;
    ColoredTextField* subjectValue() const;
    ColoredTextArea* descriptionValue() const;
    ColoredButton* buttonSubmit() const;
    ColoredButton* buttonCancel() const;
    QPushButton* backingDefaultButton() const;
    QPushButton* backingCancelButton() const;

    // Whether a commit handed to the runner is waiting for git's answer.
    bool IsCommitting() const { return mCommitting; }

signals:
    // The window was closed, by any route; it is deleted afterwards.
    void Closed();

public slots:
    void rectTitlebar_Opening();
    void labelTitle_Opening();
    void buttonSubmit_Pressed();
    void buttonCancel_Pressed();
    void backingDefaultButton_Pressed();
    void backingCancelButton_Pressed();
    void git_Updated();

protected:
    void openingPass() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutControls();
    void setEditable(bool editable);
    void updateSubmit();
    void showFailure(const QString& text, const QString& explanation);

    QPointer<FileGit> mGit;
    bool mCommitting = false;
    bool mEditable = true;
    bool mClosing = false;
};
