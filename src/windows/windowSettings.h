#pragma once

#include "services/AgentSecrets.h"
#include "controls/lsWindow.h"
#include "platform/SettingsValues.h"

#include <QString>

class ColoredButton;
class ColoredLabel;
class DesktopRectangle;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SettingsProvider;

// The Settings dialog: whether differences show while editing and the view new documents open
// in, both stored the moment they change, and the assistant's endpoint, key, model and time-out,
// stored together when the dialog is closed with Close, Return or Escape (the title bar's close box
// drops them). The endpoint and key are stored encrypted, as Base64 of the cipher bytes. Every new
// window reads the settings again when it opens; it keeps nothing of its own.
class windowSettings : public lsWindow {
    Q_OBJECT

public:
    // The assistant's plain settings (its secrets are AgentSecrets').
    static constexpr const char* ModelKey = SettingsValues::AgentModelKey;
    static constexpr const char* TimeoutKey = SettingsValues::AgentTimeoutKey;
    // The height the window grows by to show why a secret cannot be used.
    static constexpr int ProblemHeight = 48;
    // The shortest time-out the assistant is given, in seconds.
    static constexpr int MinimumTimeout = 10;

    ~windowSettings() override;

    // The one Settings window, made (not yet shown) when there is none or the last one is closing.
    static windowSettings* instance();

    // The controls, looked up by name (and index for the two control arrays).
    DesktopRectangle* rectTitlebar() const;
    QLabel* labelTitle() const;
    ColoredLabel* showEditDiffsLabel() const;
    QCheckBox* showEditDiffsValue() const;
    ColoredLabel* defaultViewLabelHeader() const;
    ColoredLabel* defaultViewLabel(int index) const;
    QRadioButton* defaultViewValue(int index) const;
    QPushButton* backingButton() const;
    ColoredButton* buttonSubmit() const;
    ColoredLabel* defaultViewLabelHeader1() const;
    QLineEdit* aiAgentEndpointValue() const;
    QLineEdit* aiAgentKeyValue() const;
    QLineEdit* aiAgentModelValue() const;
    ColoredLabel* aiAgentEndpointLabel() const;
    ColoredLabel* aiAgentKeyLabel() const;
    ColoredLabel* aiAgentModelLabel() const;
    QLineEdit* aiAgentTimeoutValue() const;
    ColoredLabel* aiAgentTimeoutLabel() const;
    // Why a secret cannot be read or saved (a damaged key); hidden while there is nothing to say.
    ColoredLabel* labelSecretsProblem() const;

    // The integer at the start of text after leading blanks (an optional sign, then digits), 0
    // when there is none; clamped to the int range.
    static int TextToInteger(const QString& text);

signals:
    // The window was closed, by any route; it is deleted afterwards.
    void Closed();

public slots:
    void rectTitlebar_Opening();
    void labelTitle_Opening();
    bool showEditDiffsLabel_MouseDown(int x, int y);
    void showEditDiffsValue_Opening();
    void showEditDiffsValue_ValueChanged();
    bool defaultViewLabel_MouseDown(int index, int x, int y);
    void defaultViewValue_Opening(int index);
    void defaultViewValue_ValueChanged(int index);
    void backingButton_Pressed();
    void buttonSubmit_Pressed();
    void aiAgentEndpointValue_Opening();
    void aiAgentKeyValue_Opening();
    void aiAgentModelValue_Opening();
    void aiAgentTimeoutValue_Opening();

protected:
    void openingPass() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    windowSettings();
    void layoutControls();

    // The settings store written to; raises NilObjectException when there is none.
    static SettingsProvider& store();
    // The stored secret; empty when nothing usable is stored.
    QString loadSecret(AgentSecrets::Secret secret);
    // Shows why a secret cannot be used, growing the window the first time.
    void showProblem(const QString& message);

    bool mClosing = false;
};
