/*
 * Connects a prompt, a transcript and one button to a chat client that works on one document. The
 * Send button and the Return key both end in buttonOK_Pressed, which sends the prompt with the
 * document's text or, while a request runs, cancels it. The client answers through signals, whose
 * handlers write to the transcript, store the conversation in the document and put the button back
 * to idle. An update goes through applyUpdate, which compares the document with mSentText before
 * replacing its text. The window may be closed during that step, so it checks itself and the
 * document again before going on.
 */
#include "assistant/windowAgent.h"

#include "services/SettingsAccess.h"
#include "assistant/AgentSettings.h"
#include "assistant/ChatViewer.h"
#include "assistant/PromptKeys.h"
#include "assistant/PromptRecall.h"
#include "controls/ColoredButton.h"
#include "controls/DesktopRectangle.h"
#include "controls/ThemeColors.h"
#include "document/MarkdownFile.h"
#include "platform/DialogService.h"
#include "platform/PlainText.h"
#include "platform/RuntimeException.h"
#include "suite/colours/TarveshColors.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <exception>

namespace {

// The opening size is also the layout's reference: placeControls takes its fixed margins as
// differences from it.
constexpr int InitialWidth = 474;
constexpr int InitialHeight = 398;
constexpr int TitleHeight = 34;
constexpr int ButtonWidth = 80;
constexpr int BottomRowHeight = 53;

// Gives null when no direct child has this name and type, so the names set in layoutControls must
// match those in the accessors.
template <typename T> T* directChild(const QObject* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Runs the steps of a request's ending as one unit: the first that fails ends it, silently, so that
// a failing document cannot take the window down with it.
template <typename Steps> void guarded(Steps steps) {
    try {
        steps();
    } catch (const RuntimeException&) {
    } catch (const std::exception&) {
    }
}

} // namespace

windowAgent::windowAgent(MarkdownFile* document) : lsWindow(nullptr), mDocument(document) {
    // Closing deletes the window, so code that may run a nested event loop has to hold a QPointer
    // to it and look at that before touching a member.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(InitialWidth, InitialHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("AI Agent"));
    setWindowSettingsName(QStringLiteral("AIAgent"));
    layoutControls();
    // An older window of the document is not the one the document closes: it goes with it all the
    // same, since it has nothing left to work on.
    if (document)
        connect(document, &QObject::destroyed, this, &QWidget::close);
}

// Defined here, where PromptRecall is a complete type, as its unique_ptr needs for deleting it.
windowAgent::~windowAgent() = default;

void windowAgent::layoutControls() {
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buttonOK"));
    // Lies wholly outside the window, so it is pressed only from code: by Return in the prompt and
    // by the Send button.
    ok->setGeometry(-186, -90, ButtonWidth, 20);
    ok->setDefault(true);
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &windowAgent::buttonOK_Pressed);

    auto* send = new ColoredButton(this);
    send->setObjectName(QStringLiteral("cButtonSend"));
    send->setText(QStringLiteral("Send"));
    send->setDefault(true);
    send->setCancel(false);
    send->setState(false);
    // Stays so until agent_InitComplete; buttonOK_Pressed reads this flag, so Return is held back
    // as well.
    send->setEnabled(false);
    send->setFocusPolicy(Qt::NoFocus);
    connect(send, &ColoredButton::Pressed, this, &windowAgent::cButtonSend_Pressed);

    // Its first request (the priming one) goes out now; its end arrives from the event loop.
    auto* client = new DocumentAgent(this);
    client->setObjectName(QStringLiteral("agent"));
    // The priming request has already gone out with the client's own values; these count from the
    // next request on.
    client->setFollowRedirects(false);
    client->setMaxEstimatedTokens(6000);
    client->setMaxMessages(16);
    client->setTimeout(60);
    // Connecting after the construction loses nothing, since the client raises no outcome before
    // its sending call has returned.
    connect(client, &DocumentAgent::ErrorEncountered, this, &windowAgent::agent_ErrorEncountered);
    connect(client, &DocumentAgent::RequestCanceled, this, &windowAgent::agent_RequestCanceled);
    connect(client, &DocumentAgent::ResponseReceived, this, &windowAgent::agent_ResponseReceived);
    connect(client, &DocumentAgent::InitComplete, this, &windowAgent::agent_InitComplete);

    auto* titlebar = new DesktopRectangle(this);
    titlebar->setObjectName(QStringLiteral("rectTitlebar"));
    // Both colours last until rectTitlebar_Opening sets them anew.
    titlebar->setBorderColor(ColorGroup(Color(0x00000000u)));
    titlebar->setFillColor(ColorGroup(Color(0x00FFFFFFu)));
    titlebar->setBorderThickness(1);
    titlebar->setCornerSize(0);

    // A child of the strip, not of the window: its geometry is relative to the strip, and
    // labelTitle() has to search there.
    auto* title = new QLabel(QStringLiteral("AI Agent"), titlebar);
    title->setObjectName(QStringLiteral("labelTitle"));
    // It names the document.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Color(0x00010100u).toQColor());
    title->setPalette(titlePalette);

    auto* transcript = new ChatViewer(this);
    transcript->setObjectName(QStringLiteral("history"));
    connect(transcript, &ChatViewer::Opening, this, &windowAgent::history_Opening);

    auto* text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("prompt"));
    QPalette promptPalette = text->palette();
    promptPalette.setColor(QPalette::Base, Color(0x00FFFFFFu).toQColor());
    promptPalette.setColor(QPalette::Text, Color(0x00000000u).toQColor());
    text->setPalette(promptPalette);
    // Tab leaves the prompt instead of inserting a tab character; the tab order set below leads it
    // to the transcript.
    text->setTabChangesFocus(true);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The recall has to exist before the key handler, which keeps a plain pointer to it. It reads
    // the client's turns, so Up and Down also reach instructions from an earlier window of the
    // document.
    mRecall = std::make_unique<PromptRecall>(client);
    mKeys = new PromptKeys(text, mRecall.get(), this);
    connect(mKeys, &PromptKeys::ReturnPressed, ok, &QPushButton::click);

    setTabOrder(text, transcript);
    // Comes last because it looks up the controls by name and uses them without a null check.
    placeControls();
}

// The anchors of the layout: the title strip and the prompt follow the width, the transcript both
// ways, the Send button keeps its size in the bottom-right corner.
void windowAgent::placeControls() {
    // The margins follow from the constants. The transcript is h - 88 high and starts at 34, so it
    // ends at h - 54, one pixel above the prompt; the prompt is w - 81 wide, one pixel short of
    // the Send button at w - 80.
    const int w = width();
    const int h = height();
    cButtonSend()->setGeometry(w - ButtonWidth, h - BottomRowHeight, ButtonWidth, BottomRowHeight);
    rectTitlebar()->setGeometry(0, 0, w, TitleHeight);
    labelTitle()->setGeometry(55, 7, w - (InitialWidth - 365), 20);
    history()->setGeometry(0, TitleHeight, w, h - (InitialHeight - 310));
    prompt()->setGeometry(0, h - BottomRowHeight, w - (InitialWidth - 393), BottomRowHeight);
}

// The constructor resizes the window before the controls exist, but Qt holds back the resize event
// of a hidden widget until it is shown, so placeControls finds them.
void windowAgent::resizeEvent(QResizeEvent* event) {
    placeControls();
    lsWindow::resizeEvent(event);
}

// ---- Controls --------------------------------------------------------------------------------

QPushButton* windowAgent::buttonOK() const {
    return directChild<QPushButton>(this, "buttonOK");
}
ColoredButton* windowAgent::cButtonSend() const {
    return directChild<ColoredButton>(this, "cButtonSend");
}
DocumentAgent* windowAgent::agent() const {
    return directChild<DocumentAgent>(this, "agent");
}
DesktopRectangle* windowAgent::rectTitlebar() const {
    return directChild<DesktopRectangle>(this, "rectTitlebar");
}
QLabel* windowAgent::labelTitle() const {
    return rectTitlebar()->findChild<QLabel*>(QStringLiteral("labelTitle"));
}
ChatViewer* windowAgent::history() const {
    return directChild<ChatViewer>(this, "history");
}
QTextEdit* windowAgent::prompt() const {
    return directChild<QTextEdit>(this, "prompt");
}

// ---- Opening ---------------------------------------------------------------------------------

void windowAgent::openingPass() {
    rectTitlebar_Opening();
    labelTitle_Opening();
    lsWindow::openingPass();
    // Done after the base's pass, so that the user can type at once.
    prompt()->setFocus();
}

void windowAgent::rectTitlebar_Opening() {
    rectTitlebar()->setFillColor(ColorGroup(TarveshColors::Saturate(ThemeColors::Theme, 10)));
    // Alpha 255 is fully transparent: the strip has no visible border.
    rectTitlebar()->setBorderColor(ColorGroup(Color::RGB(0, 0, 0, 255)));
}

void windowAgent::labelTitle_Opening() {
    QPalette palette = labelTitle()->palette();
    palette.setColor(QPalette::WindowText, ThemeColors::Text.toQColor());
    labelTitle()->setPalette(palette);
}

void windowAgent::handleOpening() {
    DocumentAgent* client = agent();
    AgentSettings connection;
    if (SettingsProvider* settings = SettingsAccess::Current())
        connection = AgentSettings::Read(*settings);
    else
        connection.ModelName = QStringLiteral("gpt-4o");
    // The settings are read once per opening; the client keeps these values for its later
    // requests.
    connection.ApplyTo(*client);

    // From here the client and the document share one list. Without a stored one the client keeps
    // its own, which storeHistory hands over after the first outcome.
    if (mDocument && mDocument->AgentHistory)
        client->setHistory(mDocument->AgentHistory);

    const QString title = TitleFor(mDocument);
    setWindowTitle(PlainText::WindowTitle(title));
    labelTitle()->setText(PlainText::ShowDirectionMarks(title));
    lsWindow::handleOpening();
}

// Accepts null. A path named notes.md gives "Agent [notes.md]"; a missing document or path gives
// "Agent [New Document]".
QString windowAgent::TitleFor(const MarkdownFile* document) {
    const QString name = document && document->path ? document->path->Name() : QStringLiteral("New Document");
    return QStringLiteral("Agent [") + name + QStringLiteral("]");
}

QString windowAgent::WelcomeText() {
    return QStringList{
        QStringLiteral("Welcome to the Quendrel AI Agent window."),
        QStringLiteral(
            "If you've setup your OpenAI-Compatible credentials and endpoint in Settings, then you can "
            "use this window to discuss the current document with the AI and ask it to make direct "
            "changes to your document."),
        QStringLiteral(
            "This window may close if it loses focus. If you want to keep it open, just drag it away "
            "from the main window."),
        QStringLiteral("Try it now by saying `Improve this document for me`."),
    }
        .join(DocumentAgent::LineBreak + DocumentAgent::LineBreak);
}

void windowAgent::history_Opening() {
    // Goes to the transcript only, not into the client's turns, so the model is not sent this
    // text.
    history()->AddMessage(QStringLiteral("System"), WelcomeText());
}

void windowAgent::handlePaint(QPainter& g, const QVector<QRect>& areas) {
    // The background comes first, or it would cover what the base paints.
    g.fillRect(rect(), ThemeColors::Theme.toQColor());
    lsWindow::handlePaint(g, areas);
}

// ---- Send and cancel -------------------------------------------------------------------------

void windowAgent::cButtonSend_Pressed() {
    // Goes through the OK button, so a click and the Return key take the same path.
    buttonOK()->click();
}

void windowAgent::buttonOK_Pressed() {
    ColoredButton* send = cButtonSend();
    // The OK button itself stays enabled, so Return gets here while Send is still disabled.
    if (!send->isEnabled())
        return;
    // Not default means busy: Return pressed while a request runs cancels it, just as a click
    // does.
    if (!send->Default()) {
        // A request ending in RequestCanceled has been handled by the time this returns.
        agent()->CancelRequest();
        // Needed although agent_RequestCanceled does the same: an idle client raises no signal,
        // and the button would stay on Cancel.
        setBusy(false);
        mRecall->Reset();
        return;
    }
    // A blank prompt, or a document that is gone, ends here without a message and leaves the
    // prompt as it is.
    const QString instruction = prompt()->toPlainText().trimmed();
    if (instruction.isEmpty() || !mDocument)
        return;
    // The document's text as the editor holds it now, typing of a moment ago included.
    const std::optional<QString> text = mDocument->ReadSourceCode();
    // The prompt is not cleared on this path, so the instruction can be sent again without
    // retyping.
    if (!text) {
        history()->AddMessage(QStringLiteral("Error"),
                              QStringLiteral("Nothing was sent: the editor did not hand over the document's "
                                             "text in time. Try again in a moment."));
        return;
    }
    history()->AddMessage(QStringLiteral("User"), instruction);
    prompt()->clear();
    setBusy(true);
    // Kept to tell later whether the document was edited during the request. It has to be the very
    // text that is sent.
    mSentText = *text;
    agent()->SendInstructionAsync(instruction, mSentText);
    mRecall->Reset();
}

// The three settings belong together: buttonOK_Pressed takes Default as the idle state, so
// changing only the caption would make the button do the opposite of what it says.
void windowAgent::setBusy(bool busy) {
    ColoredButton* send = cButtonSend();
    send->setDefault(!busy);
    send->setCancel(busy);
    send->setText(busy ? QStringLiteral("Cancel") : QStringLiteral("Send"));
}

void windowAgent::storeHistory() {
    // Hands over the pointer, not a copy, so turns the client adds to this list later show in the
    // document too.
    if (mDocument)
        mDocument->AgentHistory = agent()->History();
}

// ---- Request endings -------------------------------------------------------------------------

void windowAgent::agent_InitComplete(DocumentAgent*) {
    // Raised however the priming request ends, so a failed one does not lock the button.
    cButtonSend()->setEnabled(true);
}

void windowAgent::agent_ErrorEncountered(DocumentAgent*, const QString& message) {
    if (mIsClosing)
        return;
    // Enabling comes first and going idle last. If a step between them throws, the button stays on
    // Cancel, and the next press sets it back through buttonOK_Pressed.
    guarded([&] {
        cButtonSend()->setEnabled(true);
        history()->AddMessage(QStringLiteral("Error"), message);
        storeHistory();
        setBusy(false);
    });
}

// Runs inside CancelRequest, so buttonOK_Pressed goes on only after these steps.
void windowAgent::agent_RequestCanceled(DocumentAgent*) {
    if (mIsClosing)
        return;
    guarded([&] {
        cButtonSend()->setEnabled(true);
        history()->AddMessage(QStringLiteral("System"), QStringLiteral("[Request canceled]"));
        storeHistory();
        setBusy(false);
    });
}

void windowAgent::agent_ResponseReceived(DocumentAgent*, DocumentAgent::ActionTypes action,
                                         const QString& text) {
    if (mIsClosing)
        return;
    // Applying an update asks the editor and maybe the user (nested loops), in which this window
    // and its document may be closed.
    const QPointer<windowAgent> self(this);
    guarded([&] {
        // A blank update matches neither case: the document stays as it is and the request just
        // ends.
        if (action == DocumentAgent::ActionTypes::Answer)
            history()->AddMessage(QStringLiteral("Agent"), text);
        else if (action == DocumentAgent::ActionTypes::UpdateContent && !text.trimmed().isEmpty())
            applyUpdate(text);
        // The window may have been deleted in applyUpdate; the steps below would then use freed
        // members.
        if (!self)
            return;
        storeHistory();
        setBusy(false);
    });
}

void windowAgent::applyUpdate(const QString& text) {
    if (!mDocument)
        return;
    // The reply was written for the text that was sent; edits made since are the user's own and
    // are replaced only when the user says so.
    const QPointer<windowAgent> self(this);
    // A text the page did not hand over may hold edits: the user decides then too.
    const bool edited = mDocument->ReadSourceCode() != std::optional<QString>(mSentText);
    // Reading the text can let other events run, so either of the two may be gone by now.
    if (!self || !mDocument)
        return;
    // If "A" was sent and the document still holds "A", no question is asked; "AB", or no text at
    // all, counts as edited.
    if (edited && !confirmReplacingEdits()) {
        if (!self)
            return;
        history()->AddMessage(QStringLiteral("System"),
                              QStringLiteral("The assistant's version of the document was not applied: the "
                                             "document was edited while the assistant was working on it."));
        return;
    }
    // Checked once more because the question also waits in an event loop of its own.
    if (self && mDocument)
        mDocument->setSourceCode(text);
}

bool windowAgent::confirmReplacingEdits() {
    DialogService::Message question;
    question.Kind = DialogService::Icon::Caution;
    question.Title = windowTitle();
    question.Text =
        QStringLiteral("The document was edited while the assistant was working on it. Replace it "
                       "with the assistant's version?");
    question.Explanation = QStringLiteral("Undo in the editor brings your edits back.");
    question.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // Index 1 is "No", for the default and for cancelling alike, so only an explicit "Yes", index
    // 0, replaces the edits.
    question.DefaultButton = 1;
    question.CancelButton = 1;
    return DialogService::Instance().ShowMessage(this, question) == 0;
}

// ---- Recall ----------------------------------------------------------------------------------

qint64 windowAgent::messageIndexFromEnd() const {
    return mRecall->messageIndexFromEnd();
}

void windowAgent::setMessageIndexFromEnd(qint64 value) {
    mRecall->setMessageIndexFromEnd(value);
}

QString windowAgent::getPreviousMessage() {
    return mRecall->getPreviousMessage();
}

QString windowAgent::getNextMessage() {
    return mRecall->getNextMessage();
}

// ---- Closing ---------------------------------------------------------------------------------

void windowAgent::closeEvent(QCloseEvent* event) {
    // Set before the cancelling, which raises RequestCanceled at once: the handler then returns
    // without touching the transcript or the document.
    mIsClosing = true;
    // The running request is dropped; its reply, should one still come, reaches nobody.
    guarded([&] { agent()->CancelRequest(); });
    lsWindow::closeEvent(event);
}

// Null once the document has been destroyed, as the QPointer clears itself.
MarkdownFile* windowAgent::document() const {
    return mDocument;
}
