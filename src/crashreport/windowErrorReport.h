#pragma once

#include "controls/lsWindow.h"
#include "crashreport/SentryError.h"

#include <QPointer>

class ColoredButton;
class ColoredLabel;
class DesktopRectangle;
class QPushButton;
class QTextEdit;
class SentryController;

// The window through which the user learns of an unhandled error and may send it. It shows
// itself when made, over the program's other windows, and is not modal. Send submits the report
// (stored on disk before it is posted, so the exit that follows cannot lose it) with an abnormal
// session update; Send and Cancel (also Return and Escape) close the window, and closing it tells
// the user that the program will exit, waits a short fixed time for reports in flight and asks for
// the program's end (Quitting) with the error's number as exit code, never 0 (App::ExitCodeFor).
// The application ends it as a quit does: each document with unsaved edits is offered for saving
// first, so that no edit goes unasked.
class windowErrorReport : public lsWindow {
    Q_OBJECT

public:
    // How long quitting waits for reports still being posted; they stay queued on disk.
    static constexpr int QuitWaitMilliseconds = 3000;

    // sentry: the crash-report client that Send uses; may be nullptr (Send then sends nothing).
    windowErrorReport(SentryError error, SentryController* sentry, QWidget* parent = nullptr);
    ~windowErrorReport() override;

    const SentryError& Error() const { return error; }

    // The controls, looked up by name.
    DesktopRectangle* rectTitlebar() const;
    ColoredLabel* labelTitle() const;
    ColoredLabel* labelMessage() const;
    QTextEdit* textMessage() const;
    ColoredLabel* labelStack() const;
    QTextEdit* textStack() const;
    ColoredButton* buttonSubmit() const;
    ColoredButton* buttonCancel() const;
    QPushButton* backingDefaultButton() const;
    QPushButton* backingCancelButton() const;

signals:
    // The window has closed and the program is to end, with the exit code.
    void Quitting(int exitCode);

public slots:
    void rectTitlebar_Opening();
    void labelTitle_Opening();
    void window_Opening();
    void buttonSubmit_Pressed();
    void buttonCancel_Pressed();
    void backingDefaultButton_Pressed();
    void backingCancelButton_Pressed();

protected:
    void openingPass() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeControls();
    void Closing();

    SentryError error;
    QPointer<SentryController> mSentry;
    bool mClosing = false;
};
