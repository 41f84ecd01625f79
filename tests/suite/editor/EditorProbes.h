/*
 * Gives tests a way into the two web controls: using-declarations make protected members callable,
 * and overrides of the virtual hooks note each call in public lists before the base class handles
 * it. A test drives a control, lets the page answer, then reads those lists. Nothing here empties
 * them, so entries pile up over the object's life unless the test clears them.
 */
#pragma once

#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QPair>
#include <QStringList>
#include <optional>

// Test subclasses that open the protected parts of the controls and record what they send and hear.

using Levels = TarveshWebUIControl::MessageLevels;

// Records URLs handed to the system's default handler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A web-page control with a small page of its own.
class PageControl : public TarveshWebUIControl {
public:
    QString header;
    QString body;
    QString setupScript;
    QList<QPair<Levels, QString>> messages;
    QList<QPair<QString, QString>> events; // name, compact content
    QStringList order;                     // UIReady / ControlReady / Resized as they came
    // While this holds a value, time stands still at it until the test assigns another. Zero
    // counts as a value too; only an empty optional brings back the real clock.
    std::optional<qint64> fakeTicks;

    using TarveshWebUIControl::AddCSSFile;
    using TarveshWebUIControl::AddJSFile;
    using TarveshWebUIControl::BuildPage;
    using TarveshWebUIControl::CancelLoad;
    using TarveshWebUIControl::ExecuteJS;
    using TarveshWebUIControl::HandleEvent;
    using TarveshWebUIControl::JavaScriptRequest;
    using TarveshWebUIControl::NewWindow;
    using TarveshWebUIControl::ParseContent;
    using TarveshWebUIControl::ParseForIcon;
    using TarveshWebUIControl::ParseHeaders;

    // Matches the level exactly, not that level and above, and keeps the order of arrival.
    QStringList messagesAt(Levels level) const {
        QStringList result;
        for (const auto& [l, text] : messages)
            if (l == level)
                result << text;
        return result;
    }

protected:
    // The three setup hooks return the fields as they are at the moment of the call, so fill them
    // before the page is built.
    QString SetupHeader() override { return header; }
    QString SetupHTML() override { return body; }
    QString SetupJavascriptFramework() override { return setupScript; }
    void OnDebugMessage(MessageLevels level, const QString& message) override {
        messages.append({level, message});
        TarveshWebUIControl::OnDebugMessage(level, message);
    }
    void OnExecuteEvent(const QString& name, const Json::Value& content) override {
        events.append({name, Json::Dump(content)});
        TarveshWebUIControl::OnExecuteEvent(name, content);
    }
    void OnUIReady() override {
        // Noted before the base call, so anything the base sets off from inside it is listed after
        // this entry.
        order << QStringLiteral("UIReady");
        TarveshWebUIControl::OnUIReady();
    }
    void OnControlReady() override {
        order << QStringLiteral("ControlReady");
        TarveshWebUIControl::OnControlReady();
    }
    void OnResized() override {
        order << QStringLiteral("Resized");
        TarveshWebUIControl::OnResized();
    }
    qint64 Ticks() const override { return fakeTicks ? *fakeTicks : TarveshWebUIControl::Ticks(); }
};

// The editor with its scripts, messages and packets in view.
class EditorProbe : public TarveshSyntaxEditor {
public:
    QStringList scripts; // every script handed to ExecuteJS, unwrapped
    QList<QPair<Levels, QString>> messages;
    QStringList consoleErrors;

    EditorProbe() {
        // Tied to the host that exists at construction, and ends with it.
        QObject::connect(Host(), &WebPageHost::ConsoleMessage, Host(),
                         [this](int level, const QString& message, int, const QString&) {
                             // Levels 0 and 1 are dropped.
                             if (level >= 2)
                                 consoleErrors << message;
                         });
    }

    using TarveshSyntaxEditor::OnExecuteEvent;
    using TarveshSyntaxEditor::SetupJavascriptFramework;
    using TarveshWebUIControl::ExecuteJS;
    using TarveshWebUIControl::JavaScriptRequest;

    // Console errors come first, then control messages of the three failing levels, so the result
    // is not in time order across the two sources.
    QStringList errors() const {
        QStringList result = consoleErrors;
        for (const auto& [level, text] : messages)
            if (level == Levels::ScriptException || level == Levels::Error || level == Levels::InvalidPacket)
                result << text;
        return result;
    }

    // Runs script in the page and gives its value as text ("" for none).
    QString eval(const QString& script) {
        return Host()->EvaluateText(script, 30000).value_or(QStringLiteral("<none>"));
    }

    void ExecuteJS(const QString& script, bool force) override {
        scripts << script;
        TarveshSyntaxEditor::ExecuteJS(script, force);
    }

protected:
    // Unlike the page control above, this keeps the message and does not pass it to the base
    // class.
    void OnDebugMessage(MessageLevels level, const QString& message) override {
        messages.append({level, message});
    }
};
