/*
 * Builds the settings dialog in code, fills its controls from the settings store while the window
 * opens, and writes changes back. The check box and the radio buttons write as they are toggled;
 * the text fields are written together in backingButton_Pressed, where the Close button and the
 * keyboard shortcuts also lead. The accessors find controls by object name, so a name given in
 * layoutControls must match the one its accessor asks for. layoutControls runs in the constructor
 * and must come before openingPass, which looks up the controls and sets their values.
 */
#include "windows/windowSettings.h"

#include "services/AgentSecrets.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "controls/ColoredButton.h"
#include "controls/ColoredLabel.h"
#include "controls/DesktopRectangle.h"
#include "controls/TitleStrip.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "platform/SettingsValues.h"
#include "windows/defaultViewLabel.h"
#include "windows/defaultViewValue.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSignalBlocker>

namespace {

// Bounds the loop that builds the radio buttons and the one that loads them. A fourth choice also
// needs a caption, a blocker in openingPass and room in the layout: the third row starts at 174
// and the next heading at 206.
constexpr int ChoiceCount = 3;

QString storeKey(const char* name) {
    return QString::fromLatin1(name);
}

// findChild searches the whole tree below the window, so controls inside content or the title
// strip are found too. The result is null when no descendant has both this name and this type.
template <typename T> T* named(const QObject* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

ColoredLabel* makeLabel(QWidget* parent, const char* name, const QRect& frame, const QString& text,
                        bool transparent) {
    auto* label = new ColoredLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(frame);
    label->setAutoFillBackground(!transparent);
    return label;
}

// The palette is copied, changed and set back, because a widget hands out its palette read-only.
// Base and Text are set as a pair: with just one of them fixed, the other would still follow the
// application's palette.
QLineEdit* makeField(QWidget* parent, const char* name, const QRect& frame, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(frame);
    field->setFrame(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Color(0x00FFFFFFu).toQColor());
    palette.setColor(QPalette::Text, Color(0x00000000u).toQColor());
    field->setPalette(palette);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

} // namespace

windowSettings::windowSettings() : lsWindow(nullptr) {
    // Closing also destroys the window, so a pointer to it must not be kept past the close;
    // instance() holds a QPointer for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    // A movable modal dialog with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Quendrel Settings"));
    setFixedSize(328, 412);
    setWindowSettingsName(QString());
    layoutControls();
}

windowSettings::~windowSettings() = default;

windowSettings* windowSettings::instance() {
    // The QPointer turns null by itself once the window is destroyed. Deletion on close is
    // deferred, so for a while it still points at the closed window, and mClosing covers that gap.
    static QPointer<windowSettings> shared;
    // A window that has been closed is on its way out: the next command gets a fresh one.
    if (!shared || shared->mClosing)
        shared = new windowSettings();
    return shared;
}

void windowSettings::layoutControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);

    // Neither the strip nor its title is named here, so rectTitlebar() and labelTitle() rely on
    // TitleStrip to give them the names they look up.
    DesktopRectangle* titlebar = TitleStrip::Make(content, 328);
    TitleStrip::PlaceTitle(new QLabel(QStringLiteral("Settings"), titlebar));

    auto* diffsLabel = makeLabel(content, "showEditDiffsLabel", QRect(42, 46, 266, 20),
                                 QStringLiteral("Show Diffs when Editing"), true);
    // A label has no click signal to connect to, so eventFilter turns a left press on it into a
    // change of the check box.
    diffsLabel->installEventFilter(this);

    auto* diffs = new QCheckBox(QStringLiteral("Untitled"), content);
    diffs->setObjectName(QStringLiteral("showEditDiffsValue"));
    // The box is 20 wide, room for the indicator but not for its own text; the wording the user
    // reads is the label starting at 42.
    diffs->setGeometry(20, 46, 20, 20);
    // Connected before any value is loaded, which is why openingPass has to block the signals
    // while it sets the stored state.
    connect(diffs, &QCheckBox::toggled, this, &windowSettings::showEditDiffsValue_ValueChanged);

    makeLabel(content, "defaultViewLabelHeader", QRect(20, 78, 288, 20), QStringLiteral("Default View"),
              false);

    const QString captions[ChoiceCount] = {QStringLiteral("Viewer"), QStringLiteral("Editor"),
                                           QStringLiteral("Side-by-Side")};
    for (int i = 0; i < ChoiceCount; ++i) {
        // Rows are 32 apart: 110, 142 and 174. Caption and button share the same top, so they line
        // up.
        const int top = 110 + 32 * i;
        // The leading :: is needed: inside this class the plain name means the accessor method,
        // which hides the global class.
        auto* caption = new ::defaultViewLabel(i, content);
        caption->setObjectName(QStringLiteral("defaultViewLabel"));
        caption->setText(captions[i]);
        caption->setGeometry(64, top, 244, 20);
        caption->installEventFilter(this);

        auto* choice = new ::defaultViewValue(i, content);
        // The three buttons share one object name, as the captions do; only the index tells them
        // apart, so look them up through the accessors that take an index.
        choice->setObjectName(QStringLiteral("defaultViewValue"));
        choice->setText(captions[i]);
        choice->setGeometry(42, top, 20, 20);
        // i is captured by value because the loop variable is gone when the signal arrives. The
        // buttons have the same parent, so checking one clears the previous one and the handler
        // runs for both.
        connect(choice, &QRadioButton::toggled, this, [this, i] { defaultViewValue_ValueChanged(i); });
    }

    // Never seen (it stands above the window), but it is what Return and Escape press.
    auto* backing = new QPushButton(QStringLiteral("Cancel"), content);
    backing->setObjectName(QStringLiteral("backingButton"));
    backing->setGeometry(154, -362, 80, 20);
    backing->setDefault(true);
    connect(backing, &QPushButton::clicked, this, &windowSettings::backingButton_Pressed);
    // The shortcuts work whichever control in the window has the focus, a text field included.
    // Return and the keypad's Enter are different keys to Qt, so both are listed. Escape saves
    // just as Return does; it does not discard the edits.
    for (const QKeySequence& sequence :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, backing, &QPushButton::click);
    }

    auto* submit = new ColoredButton(content);
    submit->setObjectName(QStringLiteral("buttonSubmit"));
    submit->setGeometry(124, 376, 80, 24);
    submit->setText(QStringLiteral("Close"));
    submit->setDefault(false);
    submit->setCancel(false);
    submit->setState(false);
    // Without a focus policy the button takes no keyboard focus, so clicking it leaves the focus
    // in the field being edited.
    submit->setFocusPolicy(Qt::NoFocus);
    connect(submit, &ColoredButton::Pressed, this, &windowSettings::buttonSubmit_Pressed);

    makeLabel(content, "defaultViewLabelHeader1", QRect(20, 206, 288, 20), QStringLiteral("LLM Settings"),
              false);

    // The fields start empty and get their stored text in openingPass.
    makeField(content, "aiAgentEndpointValue", QRect(132, 238, 176, 22), QString());
    auto* key = makeField(content, "aiAgentKeyValue", QRect(132, 272, 176, 22), QString());
    // A secret is never shown on screen, where anyone beside the user can read it: the field shows
    // dots, and its text cannot be copied out of it.
    key->setEchoMode(QLineEdit::Password);
    makeField(content, "aiAgentModelValue", QRect(132, 306, 176, 22), QString());
    // Captions are 20 high against 22 for the fields and sit 2 lower. They end at 42 + 89 = 131,
    // just before the fields at 132.
    makeLabel(content, "aiAgentEndpointLabel", QRect(42, 240, 89, 20), QStringLiteral("Endpoint URL"), false);
    makeLabel(content, "aiAgentKeyLabel", QRect(42, 274, 89, 20), QStringLiteral("API Key"), false);
    makeLabel(content, "aiAgentModelLabel", QRect(42, 308, 89, 20), QStringLiteral("Model"), false);
    // The starting text equals the fallback used on loading. The validator lets an empty field or
    // 0 through; the lower limit is applied when the value is saved, not while typing.
    auto* timeout = makeField(content, "aiAgentTimeoutValue", QRect(132, 340, 176, 22), QStringLiteral("60"));
    // At most three digits.
    timeout->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), timeout));
    makeLabel(content, "aiAgentTimeoutLabel", QRect(42, 342, 89, 20), QStringLiteral("Timeout"), false);

    // Shown only when a secret's key cannot be used.
    auto* problem =
        makeLabel(content, "labelSecretsProblem", QRect(20, 370, 288, ProblemHeight - 4), QString(), true);
    // The label starts at 370, over the Close button's place at 376, so it may be shown only after
    // showProblem has moved the button down.
    problem->setWordWrap(true);
    problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = problem->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    problem->setFont(small);
    // The explicit hide also sets the flag that showProblem tests to learn whether the window has
    // already grown.
    problem->hide();
}

// ---- Controls --------------------------------------------------------------------------------

DesktopRectangle* windowSettings::rectTitlebar() const {
    return named<DesktopRectangle>(this, "rectTitlebar");
}
QLabel* windowSettings::labelTitle() const {
    return named<QLabel>(this, "labelTitle");
}
ColoredLabel* windowSettings::showEditDiffsLabel() const {
    return named<ColoredLabel>(this, "showEditDiffsLabel");
}
QCheckBox* windowSettings::showEditDiffsValue() const {
    return named<QCheckBox>(this, "showEditDiffsValue");
}
ColoredLabel* windowSettings::defaultViewLabelHeader() const {
    return named<ColoredLabel>(this, "defaultViewLabelHeader");
}
// Goes through the captions that share the name and compares indexes; an index outside 0 to 2
// gives null.
ColoredLabel* windowSettings::defaultViewLabel(int index) const {
    for (auto* label : findChildren<::defaultViewLabel*>(QStringLiteral("defaultViewLabel")))
        if (label->Index() == index)
            return label;
    return nullptr;
}
// Null for an unknown index is part of the contract: defaultViewValue_Opening passes the stored
// number straight in and relies on it.
QRadioButton* windowSettings::defaultViewValue(int index) const {
    for (auto* choice : findChildren<::defaultViewValue*>(QStringLiteral("defaultViewValue")))
        if (choice->Index() == index)
            return choice;
    return nullptr;
}
QPushButton* windowSettings::backingButton() const {
    return named<QPushButton>(this, "backingButton");
}
ColoredButton* windowSettings::buttonSubmit() const {
    return named<ColoredButton>(this, "buttonSubmit");
}
ColoredLabel* windowSettings::labelSecretsProblem() const {
    return named<ColoredLabel>(this, "labelSecretsProblem");
}
// Despite its name this is the heading above the assistant's fields, not a second one for the
// default view.
ColoredLabel* windowSettings::defaultViewLabelHeader1() const {
    return named<ColoredLabel>(this, "defaultViewLabelHeader1");
}
QLineEdit* windowSettings::aiAgentEndpointValue() const {
    return named<QLineEdit>(this, "aiAgentEndpointValue");
}
QLineEdit* windowSettings::aiAgentKeyValue() const {
    return named<QLineEdit>(this, "aiAgentKeyValue");
}
QLineEdit* windowSettings::aiAgentModelValue() const {
    return named<QLineEdit>(this, "aiAgentModelValue");
}
ColoredLabel* windowSettings::aiAgentEndpointLabel() const {
    return named<ColoredLabel>(this, "aiAgentEndpointLabel");
}
ColoredLabel* windowSettings::aiAgentKeyLabel() const {
    return named<ColoredLabel>(this, "aiAgentKeyLabel");
}
ColoredLabel* windowSettings::aiAgentModelLabel() const {
    return named<ColoredLabel>(this, "aiAgentModelLabel");
}
QLineEdit* windowSettings::aiAgentTimeoutValue() const {
    return named<QLineEdit>(this, "aiAgentTimeoutValue");
}
ColoredLabel* windowSettings::aiAgentTimeoutLabel() const {
    return named<ColoredLabel>(this, "aiAgentTimeoutLabel");
}

// ---- Opening ---------------------------------------------------------------------------------

void windowSettings::openingPass() {
    // The controls open in their creation order, before the window itself. Loading sets values
    // without raising their change handlers: what was just read needs no writing back.
    rectTitlebar_Opening();
    labelTitle_Opening();
    {
        // The braces end the blocker as soon as the value is set, so later toggles by the user are
        // reported and stored.
        const QSignalBlocker blocker(showEditDiffsValue());
        showEditDiffsValue_Opening();
    }
    for (int i = 0; i < ChoiceCount; ++i) {
        // The group clears the other members through their own signals: block them all.
        const QSignalBlocker b0(defaultViewValue(0)), b1(defaultViewValue(1)), b2(defaultViewValue(2));
        defaultViewValue_Opening(i);
    }
    // No change handler is connected to the text fields, so they can be filled without blocking
    // signals.
    aiAgentEndpointValue_Opening();
    aiAgentKeyValue_Opening();
    aiAgentModelValue_Opening();
    aiAgentTimeoutValue_Opening();
    lsWindow::openingPass();
}

void windowSettings::rectTitlebar_Opening() {
    TitleStrip::Open(rectTitlebar());
}

void windowSettings::labelTitle_Opening() {
    TitleStrip::OpenTitle(labelTitle());
}

void windowSettings::showEditDiffsValue_Opening() {
    showEditDiffsValue()->setChecked(SettingsValues::ShowDiffs(store()));
}

// The index is ignored: each of the three calls reads the same stored number and checks the same
// button, so the repeats change nothing.
void windowSettings::defaultViewValue_Opening(int) {
    const int n = SettingsValues::DefaultView(store());
    // A number that names no choice leaves all three clear.
    if (QRadioButton* choice = defaultViewValue(n))
        choice->setChecked(true);
}

void windowSettings::aiAgentEndpointValue_Opening() {
    aiAgentEndpointValue()->setText(loadSecret(AgentSecrets::Secret::Endpoint));
}

void windowSettings::aiAgentKeyValue_Opening() {
    aiAgentKeyValue()->setText(loadSecret(AgentSecrets::Secret::Key));
}

void windowSettings::aiAgentModelValue_Opening() {
    aiAgentModelValue()->setText(store().Lookup(storeKey(ModelKey), QString()));
}

void windowSettings::aiAgentTimeoutValue_Opening() {
    // With nothing stored the field shows 60. A stored 5 shows as 10, and so does text without a
    // leading number, which converts to 0.
    const int t = TextToInteger(store().Lookup(storeKey(TimeoutKey), QStringLiteral("60")));
    aiAgentTimeoutValue()->setText(QString::number(qMax(t, MinimumTimeout)));
}

QString windowSettings::loadSecret(AgentSecrets::Secret secret) {
    // Whatever cannot be decoded or decrypted shows as nothing; the stored value stays until the
    // next save replaces it. A key that cannot be used is also said in the window.
    AgentSecrets secrets(store(), QString::fromLatin1(KnownFolders::ApplicationIdentifier));
    // The problem is asked for after the read, since the read is what can fail. Endpoint and key
    // each use their own AgentSecrets, so one cause can be reported twice; showProblem drops the
    // repeat.
    const QString text = secrets.Read(secret);
    if (!secrets.Problem().isEmpty())
        showProblem(secrets.Problem());
    return text;
}

// Different messages are collected one per line. A message already contained in the text is
// skipped, so pressing Close again on the same failure does not pile up copies.
void windowSettings::showProblem(const QString& message) {
    ColoredLabel* label = labelSecretsProblem();
    if (!label->text().isEmpty() && label->text().contains(message))
        return;
    label->setText(label->text().isEmpty() ? message : label->text() + QLatin1Char('\n') + message);
    // isHidden tells whether the label itself was hidden, not whether it is on screen. During
    // opening the window is not visible yet, so a test of isVisible would let a second message
    // grow it again. The growth happens once: height 412 becomes 460 and the button moves from 376
    // to 424, below the label's end at 414.
    if (label->isHidden()) {
        // The window grows to make room for the message below the fields.
        setFixedSize(width(), height() + ProblemHeight);
        buttonSubmit()->move(buttonSubmit()->x(), buttonSubmit()->y() + ProblemHeight);
        label->show();
    }
}

// ---- Changes ---------------------------------------------------------------------------------

void windowSettings::showEditDiffsValue_ValueChanged() {
    SettingsValues::setShowDiffs(store(), showEditDiffsValue()->isChecked());
}

bool windowSettings::showEditDiffsLabel_MouseDown(int, int) {
    // setChecked raises toggled, so a click on the caption is stored through the same handler as a
    // click on the box.
    showEditDiffsValue()->setChecked(!showEditDiffsValue()->isChecked());
    return false;
}

// Going from choice 0 to 2 calls this for both: the call for 0 finds its button cleared and writes
// nothing, the call for 2 writes 2.
void windowSettings::defaultViewValue_ValueChanged(int index) {
    // A member that has just been cleared writes nothing; the one selected writes its index.
    if (QRadioButton* choice = defaultViewValue(index); choice && choice->isChecked())
        SettingsValues::setDefaultView(store(), index);
}

bool windowSettings::defaultViewLabel_MouseDown(int index, int, int) {
    // Clicking the caption of the choice already selected changes no state, so no signal is raised
    // and nothing is written.
    if (QRadioButton* choice = defaultViewValue(index))
        choice->setChecked(true);
    return false;
}

bool windowSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            // The handlers return false, so the press still reaches the label after it has been
            // acted on; true would swallow it.
            if (watched == showEditDiffsLabel())
                return showEditDiffsLabel_MouseDown(at.x(), at.y());
            if (auto* caption = qobject_cast<::defaultViewLabel*>(watched))
                return defaultViewLabel_MouseDown(caption->Index(), at.x(), at.y());
        }
    }
    return lsWindow::eventFilter(watched, event);
}

// ---- Saving and closing ----------------------------------------------------------------------

void windowSettings::buttonSubmit_Pressed() {
    // Going through click() keeps one path for saving, shared by this button and the keys.
    backingButton()->click();
}

void windowSettings::backingButton_Pressed() {
    // Each assignment rewrites the settings file; an error stops here with the earlier ones stored
    // and the window still open. A secret whose key cannot be used is not stored: the window
    // stays open and says why.
    AgentSecrets secrets(store(), QString::fromLatin1(KnownFolders::ApplicationIdentifier));
    bool secretsStored = secrets.Write(AgentSecrets::Secret::Key, aiAgentKeyValue()->text());
    // Write stands to the left of && so that the endpoint is attempted even when the key has
    // failed; the other way round, the short circuit would skip it.
    secretsStored =
        secrets.Write(AgentSecrets::Secret::Endpoint, aiAgentEndpointValue()->text()) && secretsStored;
    store().setValue(storeKey(ModelKey), aiAgentModelValue()->text());
    // The field's text is held to the minimum before it is stored: empty or 5 becomes 10, while
    // 120 stays as it is.
    const int t = TextToInteger(aiAgentTimeoutValue()->text());
    store().setValue(storeKey(TimeoutKey), QString::number(qMax(t, MinimumTimeout)));
    // Checked only now, so the model and time-out are already stored even when a secret was not.
    if (!secretsStored) {
        showProblem(secrets.Problem());
        return;
    }
    close();
}

void windowSettings::closeEvent(QCloseEvent* event) {
    // The base class decides first. If it refuses the close, mClosing stays false and instance()
    // goes on returning this window.
    lsWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Set before the signal, so that a slot calling instance() gets a new window rather than this
    // one.
    mClosing = true;
    emit Closed();
}

// ---- Helpers ---------------------------------------------------------------------------------

SettingsProvider& windowSettings::store() {
    // Fetched on each use instead of being kept, so the dialog follows whichever store is current.
    // The throw lets callers use the reference without a null test.
    SettingsProvider* settings = SettingsAccess::Current();
    if (!settings)
        throw NilObjectException(QStringLiteral("The settings store is not available"));
    return *settings;
}

int windowSettings::TextToInteger(const QString& text) {
    return SettingsValues::ToInteger(text);
}
