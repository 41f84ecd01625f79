/*
 * Builds the commit dialog and carries one message from its fields to the git runner. The visible
 * buttons and the keyboard shortcuts all end in a click on one of two backing buttons, whose
 * handlers do the work. A commit locks the fields and sets mCommitting; the runner's Updated
 * signal then reaches git_Updated, which either closes the window or unlocks it and shows the
 * failure. Closing sets mClosing, so an update that comes later is ignored.
 */
#include "git/windowCommitMessage.h"

#include "controls/ColoredButton.h"
#include "controls/ColoredTextArea.h"
#include "controls/ColoredTextField.h"
#include "controls/DesktopRectangle.h"
#include "controls/TitleStrip.h"
#include "git/FileGit.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

// Searches the window's whole tree of children by object name and type. The name must match the
// one set when the control was made, or the result is null, which the callers here do not test
// for.
template <typename T> T* commitChild(const QObject* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

// A maximumLength of zero or less leaves the field's own limit in place.
ColoredTextField* makeCommitField(QWidget* parent, const char* name, const QRect& frame, const QString& hint,
                            int maximumLength) {
    auto* field = new ColoredTextField(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(frame);
    field->setBackgroundColor(ColorGroup(Color(0x00FFFFFFu)));
    field->setTextColor(ColorGroup(Color(0x00000000u)));
    field->setPlaceholderText(hint);
    if (maximumLength > 0)
        field->setMaxLength(maximumLength);
    field->setHasBorder(true);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

// One flag settles both roles: true makes the button the default one, false makes it the cancel
// one, so it is never both or neither.
ColoredButton* makeCommitButton(QWidget* parent, const char* name, const QRect& frame, const QString& caption,
                          bool isDefault) {
    auto* button = new ColoredButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(frame);
    button->setText(caption);
    button->setDefault(isDefault);
    button->setCancel(!isDefault);
    button->setState(false);
    // The buttons never take the focus from the fields, so Return and Escape keep working.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Never seen (it stands above and left of the window): it is what Return or Escape presses.
QPushButton* makeBackingButton(QWidget* parent, const char* name, const QRect& frame, bool isDefault) {
    auto* button = new QPushButton(QStringLiteral("Button"), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(frame);
    button->setDefault(isDefault);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The runner is held by a QPointer, which turns null when the runner is destroyed; that is why the
// handlers test mGit each time. Without a runner no signal is connected and the window can only be
// closed.
windowCommitMessage::windowCommitMessage(FileGit* git) : lsWindow(nullptr), mGit(git) {
    // The window deletes itself after an accepted close, so it has to be created with new, and a
    // pointer to it must not be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed-size dialog with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Commit Message"));
    setFixedSize(328, 244);
    setWindowSettingsName(QString());
    layoutControls();
    if (mGit)
        connect(mGit, &FileGit::Updated, this, &windowCommitMessage::git_Updated);
}

windowCommitMessage::~windowCommitMessage() = default;

void windowCommitMessage::layoutControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);

    DesktopRectangle* titlebar = TitleStrip::Make(content, 328);
    TitleStrip::PlaceTitle(new QLabel(QStringLiteral("Commit Message"), titlebar));

    // The layout keeps margins of 20 on both sides: 20 + 288 + 20 is the window's 328. The Commit
    // button ends on the same edge, 228 + 80 = 308, and Cancel ends at 216, 12 short of it.
    auto* subject =
        makeCommitField(content, "subjectValue", QRect(20, 46, 288, 22), QStringLiteral("Subject (Required)"), 50);
    // A description runs to several lines, from the top of its box.
    auto* description = new ColoredTextArea(content);
    description->setObjectName(QStringLiteral("descriptionValue"));
    description->setGeometry(QRect(20, 80, 288, 114));
    description->setBackgroundColor(ColorGroup(Color(0x00FFFFFFu)));
    description->setTextColor(ColorGroup(Color(0x00000000u)));
    description->setPlaceholderText(QStringLiteral("Description"));
    description->setHasBorder(true);
    description->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(subject, description);

    auto* submit =
        makeCommitButton(content, "buttonSubmit", QRect(228, 206, 80, 24), QStringLiteral("Commit"), true);
    // The visible button does no work of its own: its handler clicks the backing button, so mouse
    // and keyboard share one path.
    connect(submit, &ColoredButton::Pressed, this, &windowCommitMessage::buttonSubmit_Pressed);
    // A commit needs a subject: the button waits for one.
    submit->setEnabled(false);
    // textChanged also reports changes made by code, so the button follows the subject however its
    // text is set.
    connect(subject, &QLineEdit::textChanged, this, [this] { updateSubmit(); });
    auto* cancel =
        makeCommitButton(content, "buttonCancel", QRect(136, 206, 80, 24), QStringLiteral("Cancel"), false);
    connect(cancel, &ColoredButton::Pressed, this, &windowCommitMessage::buttonCancel_Pressed);

    // Both backing buttons lie wholly at negative coordinates (-168 + 80 is still -88). They are
    // moved out of sight rather than disabled, because click() does nothing on a disabled button.
    auto* backingDefault =
        makeBackingButton(content, "backingDefaultButton", QRect(-168, -208, 80, 20), true);
    connect(backingDefault, &QPushButton::clicked, this, &windowCommitMessage::backingDefaultButton_Pressed);
    auto* backingCancel = makeBackingButton(content, "backingCancelButton", QRect(-168, -176, 80, 20), false);
    connect(backingCancel, &QPushButton::clicked, this, &windowCommitMessage::backingCancelButton_Pressed);

    // Return and Enter in the description start a new line before they reach these; Ctrl with either
    // commits from anywhere.
    for (const QKeySequence& sequence :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Qt tells the main Return key from the keypad's Enter, so each needs a sequence of its
        // own, with and without Ctrl.
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, backingDefault, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, backingCancel, &QPushButton::click);
}

// ---- Controls --------------------------------------------------------------------------------

DesktopRectangle* windowCommitMessage::rectTitlebar() const {
    return commitChild<DesktopRectangle>(this, "rectTitlebar");
}
QLabel* windowCommitMessage::labelTitle() const {
    return commitChild<QLabel>(this, "labelTitle");
}
ColoredTextField* windowCommitMessage::subjectValue() const {
    return commitChild<ColoredTextField>(this, "subjectValue");
}
ColoredTextArea* windowCommitMessage::descriptionValue() const {
    return commitChild<ColoredTextArea>(this, "descriptionValue");
}
ColoredButton* windowCommitMessage::buttonSubmit() const {
    return commitChild<ColoredButton>(this, "buttonSubmit");
}
ColoredButton* windowCommitMessage::buttonCancel() const {
    return commitChild<ColoredButton>(this, "buttonCancel");
}
QPushButton* windowCommitMessage::backingDefaultButton() const {
    return commitChild<QPushButton>(this, "backingDefaultButton");
}
QPushButton* windowCommitMessage::backingCancelButton() const {
    return commitChild<QPushButton>(this, "backingCancelButton");
}

// ---- Opening ---------------------------------------------------------------------------------

void windowCommitMessage::openingPass() {
    // The two fields and buttons open themselves; the title strip and label open here, before the
    // window.
    rectTitlebar_Opening();
    labelTitle_Opening();
    lsWindow::openingPass();
    // Comes last, so that the subject has the focus whatever the base pass did with it.
    subjectValue()->setFocus();
}

void windowCommitMessage::rectTitlebar_Opening() {
    TitleStrip::Open(rectTitlebar());
}

void windowCommitMessage::labelTitle_Opening() {
    TitleStrip::OpenTitle(labelTitle());
}

// ---- Actions ---------------------------------------------------------------------------------

void windowCommitMessage::buttonSubmit_Pressed() {
    backingDefaultButton()->click();
}

void windowCommitMessage::buttonCancel_Pressed() {
    backingCancelButton()->click();
}

void windowCommitMessage::backingDefaultButton_Pressed() {
    if (mCommitting)
        return;
    // There may have been no runner from the start, or it may have been destroyed while the window
    // was open.
    if (!mGit) {
        close();
        return;
    }
    const QString subject = subjectValue()->text();
    // The shortcuts get here even while the Commit button is disabled, so the subject has to be
    // checked again.
    if (subject.isEmpty()) {
        subjectValue()->setFocus();
        return;
    }
    // The window waits for git's answer: a refused commit must leave the message to be corrected.
    mCommitting = true;
    setEditable(false);
    try {
        // mCommitting is already set at this point: git_Updated ignores updates without it, and
        // one that arrived during this call would otherwise be lost.
        mGit->Commit(subject, descriptionValue()->text());
    } catch (const RuntimeException& error) {
        // After an exception the wait is ended here instead of in git_Updated. The fields are
        // unlocked before the message is shown.
        mCommitting = false;
        setEditable(true);
        showFailure(error.Message(), QString());
    }
}

// Receives every update of the runner, but acts only while this window waits for its own commit. A
// nonzero status code counts as a failed commit if the last operation was the commit itself or the
// runner has no path. With code 1 after a later status read, for example, the commit stands and
// the window closes.
void windowCommitMessage::git_Updated() {
    if (!mCommitting || mClosing || !mGit)
        return;
    // The commit step failed when the chain ended on it (or never started: no file); a failure of
    // the status read after it leaves the commit made.
    const bool failed =
        mGit->StatusCode() != 0 && (mGit->LastOperation() == FileGit::Operations::Commit || !mGit->path());
    mCommitting = false;
    setEditable(true);
    if (!failed) {
        close();
        return;
    }
    // Git's error text says most about the refusal; the status text stands in when git wrote no
    // errors.
    const QString message = mGit->ErrorOutput().isEmpty() ? mGit->StatusText() : mGit->ErrorOutput();
    showFailure(QStringLiteral("Git did not make the commit."), message);
}

void windowCommitMessage::backingCancelButton_Pressed() {
    // While git is busy (a commit on its way included) its chain ends with a status of its own.
    if (mGit && !mGit->IsRunning())
        mGit->Status();
    // A commit under way is not stopped here; the window merely gives up waiting for it.
    close();
}

// Locks or unlocks the whole form. The fields become read-only rather than being cleared, so a
// refused message is still there to correct.
void windowCommitMessage::setEditable(bool editable) {
    subjectValue()->setReadOnly(!editable);
    descriptionValue()->setReadOnly(!editable);
    // Has to be set before updateSubmit, which reads it.
    mEditable = editable;
    updateSubmit();
    if (editable)
        subjectValue()->setFocus();
}

// Runs on each change of the subject and on each lock or unlock, so typing cannot enable the
// button while a commit is pending.
void windowCommitMessage::updateSubmit() {
    buttonSubmit()->setEnabled(mEditable && !subjectValue()->text().isEmpty());
}

// An exception passes its own text and an empty explanation; a refused commit passes a fixed text,
// with git's words as the explanation.
void windowCommitMessage::showFailure(const QString& text, const QString& explanation) {
    DialogService::Message message;
    message.Title = QStringLiteral("Commit Message");
    message.Text = text;
    message.Explanation = explanation;
    message.Kind = DialogService::Icon::Caution;
    DialogService::Instance().ShowMessage(this, message);
}

// The base class decides first, as it may refuse the close; the window then goes on as before, a
// pending commit included. The flags are set before Closed is emitted, so a listener already finds
// IsCommitting false.
void windowCommitMessage::closeEvent(QCloseEvent* event) {
    lsWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    mClosing = true;
    mCommitting = false;
    emit Closed();
}

// Null once the runner has been destroyed, even if one was given to the constructor.
FileGit* windowCommitMessage::git() const {
    return mGit;
}
