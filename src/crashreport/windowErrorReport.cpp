/*
 * Shows an unhandled error to the user, sends it on request and then asks for the program's end.
 * The constructor builds the controls and shows the window; the opening handlers fill in the stack
 * text and colours. The visible buttons and the keys all click one of two hidden backing buttons,
 * whose handlers do the work. Both handlers end in close, and closeEvent runs Closing, which shows
 * the exit message, waits for pending requests and emits Quitting.
 */
#include "crashreport/windowErrorReport.h"

#include "application/App.h"
#include "controls/ColoredButton.h"
#include "controls/ColoredLabel.h"
#include "controls/DesktopRectangle.h"
#include "controls/ThemeColors.h"
#include "controls/TitleStrip.h"
#include "crashreport/SentryController.h"
#include "platform/DialogService.h"
#include "platform/PlainText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Finds a control at any depth by its object name and gives null if there is none of that name and
// type. The names set in makeControls must therefore match those in the accessors below.
template <typename T> T* reportChild(const QObject* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

QTextEdit* makeTextArea(QWidget* parent, const char* name, const QRect& frame, bool readOnly) {
    auto* area = new QTextEdit(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setGeometry(frame);
    area->setReadOnly(readOnly);
    // Pasted text loses its formatting, in keeping with the plain text that is sent.
    area->setAcceptRichText(false);
    // Tab moves on to the next control instead of putting a tab character into the text.
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette palette = area->palette();
    // Black on white is set for the box itself, so the text stays readable whatever palette it
    // inherits.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    return area;
}

} // namespace

windowErrorReport::windowErrorReport(SentryError reported, SentryController* sentry, QWidget* parent)
    : lsWindow(parent), error(std::move(reported)), mSentry(sentry) {
    // The window deletes itself once closed, so it must be made with new, and its maker must not
    // use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // A title bar without close, minimise, maximise or full-screen buttons: the window's own
    // buttons are the only ways out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Error Report"));
    // The controls sit at fixed positions, so the size must not change. The width matches the
    // title strip's 600.
    setFixedSize(600, 412);
    setWindowSettingsName(QString());
    // The controls must exist before the window is shown, because the opening handlers look them
    // up by name and use them unchecked.
    makeControls();
    connect(this, &lsWindow::Opening, this, &windowErrorReport::window_Opening);
    show();
    // The error may come from another program's drop or a later start, while this program is not
    // the active one: the report stands over its windows, where the user sees it.
    raise();
    activateWindow();
}

windowErrorReport::~windowErrorReport() = default;

void windowErrorReport::makeControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);

    DesktopRectangle* titlebar = TitleStrip::Make(content, 600);
    auto* title = new ColoredLabel(QStringLiteral("An error has occurred"), titlebar);
    TitleStrip::PlaceTitle(title);
    title->setAttribute(Qt::WA_TranslucentBackground);
    connect(title, &ColoredLabel::Opening, this, &windowErrorReport::labelTitle_Opening);

    auto* message = new ColoredLabel(
        QStringLiteral(
            "It looks like something went wrong that we hadn't planned for. Sorry about that. You can add "
            "some details below to help us find the problem, then submit this error to the developers."),
        content);
    message->setObjectName(QStringLiteral("labelMessage"));
    // The rows are 12 apart: this label ends at 46 + 54 = 100 and the box below starts at 112. The
    // buttons end at 368 + 24 = 392, which leaves a margin of 20 in the height of 412.
    message->setGeometry(20, 46, 560, 54);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    makeTextArea(content, "textMessage", QRect(20, 112, 560, 100), false);

    auto* stackLabel = new ColoredLabel(QStringLiteral("Error Details"), content);
    stackLabel->setObjectName(QStringLiteral("labelStack"));
    stackLabel->setGeometry(20, 224, 560, 20);
    stackLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    makeTextArea(content, "textStack", QRect(20, 256, 560, 100), true);

    auto* submit = new ColoredButton(content);
    submit->setObjectName(QStringLiteral("buttonSubmit"));
    submit->setGeometry(500, 368, 80, 24);
    submit->setText(QStringLiteral("Send"));
    submit->setDefault(true);
    // A click on the button leaves the keyboard focus where it was, in the text.
    submit->setFocusPolicy(Qt::NoFocus);
    connect(submit, &ColoredButton::Pressed, this, &windowErrorReport::buttonSubmit_Pressed);

    auto* cancel = new ColoredButton(content);
    cancel->setObjectName(QStringLiteral("buttonCancel"));
    // Cancel ends at 408 + 80 = 488, 12 short of Send, whose right edge at 580 lines up with the
    // text boxes.
    cancel->setGeometry(408, 368, 80, 24);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancel(true);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &ColoredButton::Pressed, this, &windowErrorReport::buttonCancel_Pressed);

    // Return and Escape reach these two through keyPressEvent; they sit outside the visible area.
    auto* backingDefault = new QPushButton(QStringLiteral("Button"), content);
    backingDefault->setObjectName(QStringLiteral("backingDefaultButton"));
    // The right edge is at -122 + 80 = -42, left of the window. The button must stay enabled all
    // the same, since click does nothing on a disabled one.
    backingDefault->setGeometry(-122, -186, 80, 20);
    // Keeps Tab from moving the focus to a button that nobody can see.
    backingDefault->setFocusPolicy(Qt::NoFocus);
    connect(backingDefault, &QPushButton::clicked, this, &windowErrorReport::backingDefaultButton_Pressed);

    auto* backingCancel = new QPushButton(QStringLiteral("Button"), content);
    backingCancel->setObjectName(QStringLiteral("backingCancelButton"));
    backingCancel->setGeometry(-122, -154, 80, 20);
    backingCancel->setFocusPolicy(Qt::NoFocus);
    connect(backingCancel, &QPushButton::clicked, this, &windowErrorReport::backingCancelButton_Pressed);

    // The user can type a description at once. The lookup works only after the box has been made
    // and named.
    textMessage()->setFocus();
}

// ---- Controls --------------------------------------------------------------------------------

DesktopRectangle* windowErrorReport::rectTitlebar() const {
    return reportChild<DesktopRectangle>(this, "rectTitlebar");
}
ColoredLabel* windowErrorReport::labelTitle() const {
    return reportChild<ColoredLabel>(this, "labelTitle");
}
ColoredLabel* windowErrorReport::labelMessage() const {
    return reportChild<ColoredLabel>(this, "labelMessage");
}
QTextEdit* windowErrorReport::textMessage() const {
    return reportChild<QTextEdit>(this, "textMessage");
}
ColoredLabel* windowErrorReport::labelStack() const {
    return reportChild<ColoredLabel>(this, "labelStack");
}
QTextEdit* windowErrorReport::textStack() const {
    return reportChild<QTextEdit>(this, "textStack");
}
ColoredButton* windowErrorReport::buttonSubmit() const {
    return reportChild<ColoredButton>(this, "buttonSubmit");
}
ColoredButton* windowErrorReport::buttonCancel() const {
    return reportChild<ColoredButton>(this, "buttonCancel");
}
QPushButton* windowErrorReport::backingDefaultButton() const {
    return reportChild<QPushButton>(this, "backingDefaultButton");
}
QPushButton* windowErrorReport::backingCancelButton() const {
    return reportChild<QPushButton>(this, "backingCancelButton");
}

// ---- Opening ---------------------------------------------------------------------------------

void windowErrorReport::openingPass() {
    // The rectangle is no Openable control: its opening runs here, before the window's own.
    rectTitlebar_Opening();
    lsWindow::openingPass();
}

void windowErrorReport::rectTitlebar_Opening() {
    TitleStrip::Open(rectTitlebar());
}

void windowErrorReport::labelTitle_Opening() {
    labelTitle()->setTextColor(ThemeColors::Text);
}

// Fills the details from the window's own copy of the error, one stack frame to a line.
void windowErrorReport::window_Opening() {
    // Frame names come from the program's modules, whose names and paths are outside text: a
    // direction mark in one shows as its code point instead of turning the lines after it.
    textStack()->setPlainText(PlainText::ShowDirectionMarks(error.StackText().join(QLatin1Char('\n'))));
}

// ---- Buttons and keys ------------------------------------------------------------------------

void windowErrorReport::buttonSubmit_Pressed() {
    // Goes through the backing button, so that a press and the Return key share one path.
    backingDefaultButton()->click();
}

void windowErrorReport::buttonCancel_Pressed() {
    backingCancelButton()->click();
}

void windowErrorReport::backingDefaultButton_Pressed() {
    try {
        // The pointer is null if no client was given or it has since been destroyed. The throw
        // then skips the sending and lands in the catch below, and the window closes as usual.
        SentryController* sentry = mSentry;
        if (!sentry)
            throw NilObjectException(QStringLiteral("No crash-report client"));
        SentryOptions& options = sentry->Options();
        const bool saveBeforeSending = options.save_before_sending;
        // options refers to the client's own settings, so this applies to the client as a whole
        // and not just to this report; hence the old value is kept.
        options.save_before_sending = true;
        // The first argument is the window's member error; the last is the client's level of the
        // same name. The user's text goes along even when it is empty.
        sentry->SubmitException(error, QString(), textMessage()->toPlainText(), SentryController::error);
        sentry->SendSessionInfo(SentryController::abnormal, 0);
        options.save_before_sending = saveBeforeSending;
    } catch (...) {
        // The window still closes and the program still ends.
    }
    // Stands after the try block, so it is reached whether or not the sending worked.
    close();
}

void windowErrorReport::backingCancelButton_Pressed() {
    // Cancel skips only the sending: closing still leads to the exit message and to Quitting.
    close();
}

void windowErrorReport::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    // Key_Enter is the one on the numeric keypad.
    case Qt::Key_Enter:
        backingDefaultButton()->click();
        return;
    case Qt::Key_Escape:
        backingCancelButton()->click();
        return;
    default:
        // Only other keys go on to the base class; the ones above are used up here.
        lsWindow::keyPressEvent(event);
    }
}

// ---- Closing ---------------------------------------------------------------------------------

void windowErrorReport::closeEvent(QCloseEvent* event) {
    // Accepted before anything else: the close cannot be refused.
    event->accept();
    Closing();
    lsWindow::closeEvent(event);
}

void windowErrorReport::Closing() {
    // A further close event, during the message, during the wait or in answer to Quitting, stops
    // here, so the message and the signal come once.
    if (mClosing)
        return;
    mClosing = true;
    DialogService::Message message;
    message.Text =
        QStringLiteral("The application will now exit.\nPlease restart the application to continue.");
    message.Kind = DialogService::Icon::Stop;
    DialogService::Instance().ShowMessage(this, message);

    // Checked only now, because the client may have gone while the message was shown. The wait
    // comes before Quitting, while the program is still running.
    if (mSentry)
        mSentry->WaitForPendingRequests(QuitWaitMilliseconds);
    // Emitted from within closeEvent, so directly connected slots run while this window still
    // exists.
    emit Quitting(App::ExitCodeFor(error.ErrorNumber()));
}
