/*
 * Tests the settings window against a working settings store and working encryption, both in a
 * fresh root for each test. SetUp installs a RecordingSettings through SettingsAccess; it logs the
 * order of writes and can fail on a chosen key. A test seeds values with store(), opens the
 * window, acts on its controls and reads the outcome with stored(). Two paths are told apart
 * throughout: the tick box and the view choices are written at once, while the four assistant
 * settings wait for the Close button, Return, Enter or Escape. The two secrets among them pass
 * through EncryptionProvider on the way in and out.
 */
#include "EventWait.h"
#include "TestEnvironment.h"

#include "services/EncryptionProvider.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "controls/ColoredButton.h"
#include "controls/ColoredLabel.h"
#include "controls/DesktopRectangle.h"
#include "platform/RuntimeException.h"
#include "windows/windowSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString Id = QString::fromLatin1(App::ApplicationIdentifier);
// Stands for an absent key, so that a setting that was not written can be told from one stored as
// empty text.
const QString Missing = QStringLiteral("<missing>");

// Records every write, in order; can be told to fail on one key.
class RecordingSettings : public SettingsProvider {
public:
    RecordingSettings() : SettingsProvider(Id) {}
    void setValue(const QString& key, const QString& value) override {
        // The failure comes before the log and the write, so the failing key shows up neither in
        // the list nor in the store.
        if (key == failOn)
            throw IOException(QStringLiteral("disk full"));
        writes << key;
        SettingsProvider::setValue(key, value);
    }
    QStringList writes;
    QString failOn;
};

// Builds the form in which the window keeps a secret: UTF-8 bytes, encrypted under the key of that
// secret's name, then Base64 as text. With it a test can seed a secret without going through the
// window.
QString encryptForStore(const QString& secretName, const QString& text) {
    EncryptionProvider secrets(Id, secretName);
    return QString::fromLatin1(secrets.encryptContent(text.toUtf8()).toBase64());
}

// Undoes the steps of encryptForStore in reverse order. The secret name must be the same, because
// each name has a key of its own.
QString decryptFromStore(const QString& secretName, const QString& stored) {
    EncryptionProvider secrets(Id, secretName);
    return QString::fromUtf8(secrets.decryptContent(QByteArray::fromBase64(stored.toLatin1())));
}

// Both events go straight to the widget and are handled before this returns, so a test can check
// the result on its next line.
void leftClick(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root comes before the store, so that the store and the key files start in an empty
        // home folder.
        TestEnvironment::Reset();
        settings = std::make_unique<RecordingSettings>();
        SettingsAccess::SetOverride(settings.get());
    }
    void TearDown() override {
        if (window)
            delete window.data();
        // SettingsAccess is given a bare pointer while the fixture owns the store, so the override
        // is cleared before the store is freed with the fixture.
        SettingsAccess::SetOverride(nullptr);
    }

    // Deletes the window of an earlier round first, so that the new one reads the settings as they
    // stand now.
    windowSettings* open() {
        if (window)
            delete window.data();
        window = windowSettings::instance();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        settings->writes.clear();
        return window;
    }
    void store(const std::map<QString, QString>& values) {
        // The qualified call goes round the recording override, so seeded values are not logged
        // and failOn does not stop them.
        for (const auto& [key, value] : values)
            settings->SettingsProvider::setValue(key, value);
    }
    QString stored(const char* key) { return settings->Lookup(QString::fromLatin1(key), Missing); }
    // Gives the index of the ticked choice, or -1 when none is ticked, which is the expected state
    // for a stored view out of range.
    int selectedView() const {
        for (int i = 0; i < 3; ++i)
            if (window->defaultViewValue(i)->isChecked())
                return i;
        return -1;
    }
    // Closing deletes the window on the next pass of the event loop.
    bool closedAndGone() {
        return EventWait::Until([this] { return !window; }, 60000);
    }

    std::unique_ptr<RecordingSettings> settings;
    // Becomes null when the window is deleted, which is how closedAndGone() sees the end of a
    // window that deletes itself.
    QPointer<windowSettings> window;
};

} // namespace

TEST_F(SettingsWindowTest, LayoutHasEveryControlInTabOrderWithItsCaption) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quendrel Settings"));
    EXPECT_EQ(window->size(), QSize(328, 412));
    EXPECT_EQ(window->labelTitle()->text(), QStringLiteral("Settings"));
    EXPECT_EQ(window->labelTitle()->parentWidget(), static_cast<QWidget*>(window->rectTitlebar()));
    EXPECT_EQ(window->showEditDiffsLabel()->text(), QStringLiteral("Show Diffs when Editing"));
    EXPECT_EQ(window->defaultViewLabel(0)->text(), QStringLiteral("Viewer"));
    EXPECT_EQ(window->defaultViewLabel(1)->text(), QStringLiteral("Editor"));
    EXPECT_EQ(window->defaultViewLabel(2)->text(), QStringLiteral("Side-by-Side"));
    // One past the last choice gives null.
    EXPECT_EQ(window->defaultViewLabel(3), nullptr);
    EXPECT_EQ(window->buttonSubmit()->Text(), QStringLiteral("Close"));
    // Centred in the width of 328: (328 - 80) / 2 = 124. The lower edge at 376 + 24 = 400 leaves
    // 12 below it.
    EXPECT_EQ(window->buttonSubmit()->geometry(), QRect(124, 376, 80, 24));
    EXPECT_EQ(window->buttonSubmit()->focusPolicy(), Qt::NoFocus);
    // The backing button is never seen.
    EXPECT_LT(window->backingButton()->geometry().bottom(), 0);
    // The key is a secret: it shows as dots, never as its text.
    EXPECT_EQ(window->aiAgentKeyValue()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->aiAgentEndpointValue()->echoMode(), QLineEdit::Normal);
    // The labels read light on the dark background.
    EXPECT_EQ(window->aiAgentTimeoutLabel()->palette().color(QPalette::WindowText), QColor(0xF8, 0xF9, 0xFA));
    EXPECT_EQ(window->labelTitle()->palette().color(QPalette::WindowText), QColor(0xF8, 0xF9, 0xFA));
}

TEST_F(SettingsWindowTest, OpensWithStoredValuesWithoutWritingAnyBack) {
    struct Case {
        const char* name;
        std::map<QString, QString> values;
        bool ticked;
        int view;
        const char* timeout;
        const char* model;
    };
    const Case cases[] = {
        {"nothing stored", {}, false, 0, "60", ""},
        {"ticked, editor, model",
         {{"showDiffs", "True"}, {"defaultView", "1"}, {"AgentModel", "local-7b"}, {"AgentTimeout", "250"}},
         true,
         1,
         "250",
         "local-7b"},
        {"letter case ignored", {{"showDiffs", "true"}, {"defaultView", "2"}}, true, 2, "60", ""},
        {"yes is not true", {{"showDiffs", "yes"}}, false, 0, "60", ""},
        {"1 is not true", {{"showDiffs", "1"}}, false, 0, "60", ""},
        {"time-out below the minimum", {{"AgentTimeout", "7"}}, false, 0, "10", ""},
        {"empty time-out", {{"AgentTimeout", ""}}, false, 0, "10", ""},
        {"time-out with no digits", {{"AgentTimeout", "soon"}}, false, 0, "10", ""},
        {"negative time-out", {{"AgentTimeout", "-30"}}, false, 0, "10", ""},
        {"leading digits count", {{"AgentTimeout", "45s"}, {"defaultView", "2nd"}}, false, 2, "45", ""},
        {"view out of range selects nothing", {{"defaultView", "7"}}, false, -1, "60", ""},
        {"view that is no number is the viewer", {{"defaultView", "side"}}, false, 0, "60", ""},
    };
    // An absent time-out shows the default of 60, whereas one that is stored but empty, without
    // digits or below the minimum shows 10. Leading digits are enough: 45s gives 45 and 2nd gives
    // view 2. A view of 7 ticks nothing, but a text with no number falls back to view 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::Reset();
        settings = std::make_unique<RecordingSettings>();
        // The assignment above has freed the store of the round before, so the override must move
        // to the new one before a window reads settings again.
        SettingsAccess::SetOverride(settings.get());
        store(c.values);
        open();
        EXPECT_EQ(window->showEditDiffsValue()->isChecked(), c.ticked);
        EXPECT_EQ(selectedView(), c.view);
        EXPECT_EQ(window->aiAgentTimeoutValue()->text(), QString::fromLatin1(c.timeout));
        EXPECT_EQ(window->aiAgentModelValue()->text(), QString::fromLatin1(c.model));
        EXPECT_EQ(window->aiAgentEndpointValue()->text(), QString());
        EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
        // Opening only reads.
        EXPECT_TRUE(settings->writes.isEmpty()) << settings->writes.join(u',').toStdString();
    }
}

TEST_F(SettingsWindowTest, ShowDiffsIsStoredAtOnceFromTheBoxAndFromAnyPointOfItsCaption) {
    open();
    // A point far to the right and low in the caption, and later its top left corner: the whole
    // caption has to work, not just its text.
    leftClick(window->showEditDiffsLabel(), QPoint(260, 18));
    EXPECT_TRUE(window->showEditDiffsValue()->isChecked());
    EXPECT_EQ(stored("showDiffs"), QStringLiteral("True"));
    leftClick(window->showEditDiffsLabel(), QPoint(1, 1));
    EXPECT_FALSE(window->showEditDiffsValue()->isChecked());
    EXPECT_EQ(stored("showDiffs"), QStringLiteral("False"));
    QTest::mouseClick(window->showEditDiffsValue(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(window->showEditDiffsValue()->isChecked());
    EXPECT_EQ(stored("showDiffs"), QStringLiteral("True"));
    // One write for each change. A caption that toggled the box and also stored the value itself
    // would show up here as extra entries.
    EXPECT_EQ(settings->writes, QStringList({"showDiffs", "showDiffs", "showDiffs"}));
}

TEST_F(SettingsWindowTest, DefaultViewIsStoredOnceWhenAChoiceIsSelected) {
    open();
    leftClick(window->defaultViewLabel(2), QPoint(100, 10));
    EXPECT_EQ(selectedView(), 2);
    EXPECT_EQ(stored("defaultView"), QStringLiteral("2"));
    // Selecting the selected choice again writes nothing; the cleared one never writes.
    leftClick(window->defaultViewLabel(2), QPoint(5, 5));
    // Choosing view 2 also unticks view 0, yet there is one entry: the button that loses its tick
    // does not store.
    EXPECT_EQ(settings->writes, QStringList({"defaultView"}));
    QTest::mouseClick(window->defaultViewValue(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(selectedView(), 1);
    EXPECT_EQ(stored("defaultView"), QStringLiteral("1"));
    leftClick(window->defaultViewLabel(0), QPoint(5, 5));
    EXPECT_EQ(stored("defaultView"), QStringLiteral("0"));
    // The choices 2, 1 and 0 give one write each, although two buttons change state every time.
    EXPECT_EQ(settings->writes, QStringList({"defaultView", "defaultView", "defaultView"}));
}

TEST_F(SettingsWindowTest, CloseReturnAndEscapeStoreTheFourAssistantSettingsInOrderAndClose) {
    enum class Route { CloseButton, Return, Escape, Enter };
    const std::pair<const char*, Route> routes[] = {
        {"Close button", Route::CloseButton},
        {"Return", Route::Return},
        {"Escape", Route::Escape},
        {"keypad Enter", Route::Enter},
    };
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        open();
        window->activateWindow();
        // Key handling and focus depend on the window being active, so this is waited for before
        // the field gets the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
        window->aiAgentEndpointValue()->setText(QStringLiteral("https://llm.example.invalid/v1"));
        // The last letter is outside ASCII, so the key comes back whole only if it is encoded and
        // decoded alike.
        window->aiAgentKeyValue()->setText(QStringLiteral("sk-secret \u00E9"));
        window->aiAgentModelValue()->setText(QStringLiteral(" model with blanks "));
        window->aiAgentTimeoutValue()->setText(QStringLiteral("90"));
        // The keys are pressed inside a text field, so they must take effect there too and not
        // just when the window itself has the focus.
        window->aiAgentModelValue()->setFocus();
        switch (route) {
        case Route::CloseButton:
            leftClick(window->buttonSubmit(), QPoint(40, 12));
            break;
        case Route::Return:
            QTest::keyClick(window->aiAgentModelValue(), Qt::Key_Return);
            break;
        case Route::Escape:
            QTest::keyClick(window->aiAgentModelValue(), Qt::Key_Escape);
            break;
        case Route::Enter:
            QTest::keyClick(window->aiAgentModelValue(), Qt::Key_Enter, Qt::KeypadModifier);
            break;
        }
        // The store still holds the values of the round before, so this list is the proof that the
        // present route saved. The order matters as well: it decides what is already stored when a
        // write fails part way.
        EXPECT_EQ(settings->writes, QStringList({"AgentKey", "AgentEndpoint", "AgentModel", "AgentTimeout"}));
        EXPECT_TRUE(closedAndGone());

        // Neither secret is stored readable; both decrypt back. Nothing is trimmed.
        const QString key = stored("AgentKey");
        const QString endpoint = stored("AgentEndpoint");
        EXPECT_FALSE(key.contains(QStringLiteral("sk-secret")));
        EXPECT_FALSE(endpoint.contains(QStringLiteral("example")));
        // The Base64 text must be a single line.
        EXPECT_FALSE(key.contains(QLatin1Char('\n')));
        EXPECT_EQ(decryptFromStore(QStringLiteral("agentKey"), key), QStringLiteral("sk-secret \u00E9"));
        EXPECT_EQ(decryptFromStore(QStringLiteral("agentEndpoint"), endpoint),
                  QStringLiteral("https://llm.example.invalid/v1"));
        EXPECT_EQ(stored("AgentModel"), QStringLiteral(" model with blanks "));
        EXPECT_EQ(stored("AgentTimeout"), QStringLiteral("90"));

        // A new window shows what was stored.
        open();
        EXPECT_EQ(window->aiAgentKeyValue()->text(), QStringLiteral("sk-secret \u00E9"));
        EXPECT_EQ(window->aiAgentEndpointValue()->text(), QStringLiteral("https://llm.example.invalid/v1"));
        EXPECT_EQ(window->aiAgentModelValue()->text(), QStringLiteral(" model with blanks "));
        // Deleted without being closed through a saving route; the pointer turns null and the next
        // round opens a new window.
        delete window.data();
    }
}

TEST_F(SettingsWindowTest, TimeOutIsStoredAsWholeSecondsOfAtLeastTen) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "10"}, {"", "10"}, {"250", "250"}, {"10", "10"}, {"12a", "12"}, {"abc", "10"}, {"12345", "123"},
    };
    // Typing 12345 stores 123, so no more than three digits count, and the letter in 12a is
    // dropped. Less than ten is raised to the minimum, so 5, an empty field and abc all store 10,
    // while 10 itself stays.
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        open();
        QLineEdit* field = window->aiAgentTimeoutValue();
        field->clear();
        // Typed, so that the field's own rule on what it accepts applies.
        QTest::keyClicks(field, QString::fromLatin1(typed));
        window->buttonSubmit()->Press();
        EXPECT_EQ(stored("AgentTimeout"), QString::fromLatin1(expected));
        // Waits for the old window to go, so that the next round does not begin with one that is
        // still closing.
        EXPECT_TRUE(closedAndGone());
    }
}

TEST_F(SettingsWindowTest, EmptySecretsAreStoredEncryptedAndReopenEmpty) {
    open();
    window->buttonSubmit()->Press();
    EXPECT_TRUE(closedAndGone());
    // Even an empty text is stored as a cipher, so the setting is present and not empty, and it
    // must decrypt back to nothing.
    EXPECT_FALSE(stored("AgentKey").isEmpty());
    EXPECT_FALSE(stored("AgentEndpoint").isEmpty());
    EXPECT_EQ(decryptFromStore(QStringLiteral("agentKey"), stored("AgentKey")), QString());
    open();
    EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
    EXPECT_EQ(window->aiAgentEndpointValue()->text(), QString());
}

TEST_F(SettingsWindowTest, TheStoredKeyNeverShowsOnScreenNorLeavesByTheClipboard) {
    const QString key = QStringLiteral("sk-live-4242-secret");
    // Seeded as the window would have stored it, so that opening has to decrypt it.
    store({{"AgentKey", encryptForStore(QStringLiteral("agentKey"), key)}});
    open();
    QLineEdit* field = window->aiAgentKeyValue();
    // The field holds the key (a save keeps it) but what it paints is dots of the same length.
    EXPECT_EQ(field->text(), key);
    EXPECT_FALSE(field->displayText().contains(QStringLiteral("secret")));
    EXPECT_EQ(field->displayText().size(), key.size());
    // Select all and copy: the key does not reach the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    field->setFocus();
    field->selectAll();
    QTest::keySequence(field, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    window->buttonSubmit()->Press();
    EXPECT_TRUE(closedAndGone());
    // Saving with the field untouched keeps the key itself; the dots exist just on the screen and
    // do not end up in the store.
    EXPECT_EQ(decryptFromStore(QStringLiteral("agentKey"), stored("AgentKey")), key);
}

TEST_F(SettingsWindowTest, UnusableStoredSecretsShowEmptyAndStayStoredUntilTheNextSave) {
    // Key files are kept in a hidden folder of the home folder, one file for each secret name.
    const QString keyFolder = QDir::homePath() + QStringLiteral("/.") + Id;
    // White space only: no secret store is made at all.
    store({{"AgentKey", "   "}, {"AgentEndpoint", "\t"}});
    open();
    EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
    // Reading a blank value must not create a key as a side effect.
    EXPECT_FALSE(QFileInfo::exists(keyFolder + QStringLiteral("/agentKey")));
    EXPECT_FALSE(QFileInfo::exists(keyFolder + QStringLiteral("/agentEndpoint")));

    // Not Base64, and Base64 that is no cipher of this key.
    store({{"AgentKey", "%%% not base64 %%%"},
           {"AgentEndpoint", QString::fromLatin1(QByteArray(7, 'x').toBase64())}});
    open();
    EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
    EXPECT_EQ(window->aiAgentEndpointValue()->text(), QString());

    // A key that was replaced since the value was stored.
    const QString good = encryptForStore(QStringLiteral("agentKey"), QStringLiteral("sk-old"));
    store({{"AgentKey", good}});
    // Replaces the key on disk, so the value encrypted a moment ago can no longer be decrypted.
    EncryptionProvider(Id, QStringLiteral("agentKey")).setPassword(true);
    open();
    EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
    // A secret that cannot be read shows as empty, but opening the window must not write that
    // emptiness over it.
    EXPECT_EQ(stored("AgentKey"), good);
    // Closing with the title bar's close box saves nothing.
    window->close();
    EXPECT_TRUE(closedAndGone());
    EXPECT_EQ(stored("AgentKey"), good);
    EXPECT_TRUE(settings->writes.isEmpty());
}

TEST_F(SettingsWindowTest, CloseBoxKeepsImmediateChangesAndDropsAssistantEdits) {
    open();
    leftClick(window->showEditDiffsLabel(), QPoint(10, 10));
    window->aiAgentModelValue()->setText(QStringLiteral("edited"));
    window->close();
    EXPECT_TRUE(closedAndGone());
    // The tick was stored when it was clicked, so closing without a save cannot take it back. The
    // model was just typed, and its key must be absent, not merely empty.
    EXPECT_EQ(stored("showDiffs"), QStringLiteral("True"));
    EXPECT_EQ(stored("AgentModel"), Missing);
}

TEST_F(SettingsWindowTest, AFailedSaveKeepsEarlierWritesAndTheWindowOpen) {
    open();
    window->aiAgentModelValue()->setText(QStringLiteral("m"));
    settings->failOn = QStringLiteral("AgentModel");
    // The handler is called directly so that the exception reaches the test; Qt does not support
    // exceptions that pass through its event delivery.
    EXPECT_THROW(window->backingButton_Pressed(), IOException);
    // AgentModel is third in the saving order. The two writes before it stay, since nothing is
    // rolled back, and AgentTimeout after it is not reached.
    EXPECT_EQ(settings->writes, QStringList({"AgentKey", "AgentEndpoint"}));
    EXPECT_EQ(stored("AgentTimeout"), Missing);
    // Lets events queued by the attempt run before the window is looked at.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsWindowTest, WithoutAStoreSavingFailsLoudly) {
    // With the override gone there is no store to write to, and the save must throw instead of
    // dropping the user's entries unnoticed.
    SettingsAccess::SetOverride(nullptr);
    window = windowSettings::instance();
    EXPECT_THROW(window->backingButton_Pressed(), NilObjectException);
}

TEST_F(SettingsWindowTest, OneWindowAtATimeAndANewOneAfterClosing) {
    open();
    EXPECT_EQ(windowSettings::instance(), window.data());
    QPointer<windowSettings> first = window;
    // Stored after the first window has read its values, so this text can appear just in a window
    // that reads the settings again.
    store({{"AgentModel", "later"}});
    window->close();
    // Even before the closed window is gone, the next command gets a new one that reads afresh.
    windowSettings* second = windowSettings::instance();
    EXPECT_NE(second, first.data());
    // The fixture takes over the new window for deletion, while first goes on watching the old
    // one.
    window = second;
    window->show();
    EXPECT_EQ(window->aiAgentModelValue()->text(), QStringLiteral("later"));
    EXPECT_TRUE(EventWait::Until([&first] { return !first; }, 60000));
}

TEST_F(SettingsWindowTest, ShowModalReturnsWhenTheWindowCloses) {
    window = windowSettings::instance();
    // Queued before ShowModal, which does not return until the window closes; its own event loop
    // runs this. With the window as context, the timer is dropped if the window is deleted first.
    QTimer::singleShot(0, window.data(), [this] {
        window->aiAgentModelValue()->setText(QStringLiteral("modal"));
        window->buttonSubmit()->Press();
    });
    // A watchdog, so that a window that never closes fails the test instead of hanging it.
    QTimer::singleShot(60000, window.data(), [this] { window->close(); });
    window->ShowModal(nullptr);
    // The save is complete by the time ShowModal returns, so a caller may read the settings
    // straight after it.
    EXPECT_EQ(stored("AgentModel"), QStringLiteral("modal"));
    EXPECT_TRUE(closedAndGone());
}

// A damaged key (a key file that is empty, 15 bytes long or not Base64, or a key folder that is a
// symbolic link) used to end the program from Save or on opening the window. Now the window says
// what is wrong, the secret counts as missing, and nothing stored or on disk is lost.
TEST_F(SettingsWindowTest, ADamagedKeyIsSaidInTheWindowAndEndsNothing) {
    const struct {
        const char* what;
        QByteArray content; // written over the key file; empty with link
        bool link;          // the key folder becomes a symbolic link to a copy of itself
    } cases[] = {
        {"an empty key file", QByteArray(), false},
        {"a key file of 15 bytes", QByteArray("AAAAAAAAAAAAAAA"), false},
        {"a key file that is not Base64", QByteArray("not base64 at all!!!!!!!"), false},
        {"a key folder that is a symbolic link", QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (window)
            delete window.data();
        // The old window is gone and the override cleared before the old store is replaced, so
        // neither is left with a pointer to a freed store.
        SettingsAccess::SetOverride(nullptr);
        TestEnvironment::Reset();
        settings = std::make_unique<RecordingSettings>();
        SettingsAccess::SetOverride(settings.get());
        const QString keyFolder = QDir::homePath() + QStringLiteral("/.") + Id;
        const QString keyFile = keyFolder + QStringLiteral("/agentKey");
        // Encrypting also creates the key file and its folder, which gives the steps below
        // something to damage.
        const QString storedKey = encryptForStore(QStringLiteral("agentKey"), QStringLiteral("sk-1"));
        const QString storedEndpoint =
            encryptForStore(QStringLiteral("agentEndpoint"), QStringLiteral("https://e"));
        store({{"AgentKey", storedKey}, {"AgentEndpoint", storedEndpoint}});
        if (c.link) {
            // The folder is moved aside and a link put in its place, so the key files stay whole
            // and only the way to them changes.
            ASSERT_TRUE(QDir().rename(keyFolder, keyFolder + QStringLiteral("-real")));
            ASSERT_TRUE(QFile::link(keyFolder + QStringLiteral("-real"), keyFolder));
        } else {
            TestEnvironment::WriteFile(keyFile, c.content);
        }
        // Taken after the damage, to show later that neither opening nor saving repaired or
        // replaced the file. In the link case this reads the real key through the link.
        const QByteArray keyBefore = TestEnvironment::ReadFile(keyFile);

        ASSERT_NO_THROW(open());
        EXPECT_EQ(window->aiAgentKeyValue()->text(), QString());
        // A damaged agentKey file touches that one secret, and the endpoint still decrypts with
        // its own key. The linked folder holds both keys, so there both secrets count as missing.
        EXPECT_EQ(window->aiAgentEndpointValue()->text(), c.link ? QString() : QStringLiteral("https://e"));
        EXPECT_TRUE(window->labelSecretsProblem()->isVisible());
        EXPECT_TRUE(window->labelSecretsProblem()->text().contains(QStringLiteral("API key")))
            << window->labelSecretsProblem()->text().toStdString();
        EXPECT_TRUE(settings->writes.isEmpty());

        window->aiAgentKeyValue()->setText(QStringLiteral("sk-2"));
        window->aiAgentModelValue()->setText(QStringLiteral("m"));
        // Unlike a failed write to the store, a key that cannot be used must not throw out of the
        // save.
        ASSERT_NO_THROW(window->buttonSubmit()->Press());
        QCoreApplication::processEvents();
        // The window stays open with its message; what could be stored is stored.
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // The new key sk-2 could not be encrypted, so the old cipher stays rather than being
        // emptied or replaced by readable text.
        EXPECT_EQ(stored("AgentKey"), storedKey);
        EXPECT_EQ(stored("AgentModel"), QStringLiteral("m"));
        // The time-out comes last in the saving order, so its default of 60 in the store shows
        // that the save went on past the failed secret.
        EXPECT_EQ(stored("AgentTimeout"), QStringLiteral("60"));
        // The endpoint is written whenever its own key is usable, that is in the three cases
        // without the link.
        EXPECT_EQ(settings->writes.contains(QStringLiteral("AgentEndpoint")), !c.link);
        EXPECT_EQ(TestEnvironment::ReadFile(keyFile), keyBefore);
        // 412 is the height without a message; the window grows to make room for it.
        EXPECT_GT(window->height(), 412);
    }
}
