#pragma once

#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include "application/App.h"
#include "platform/Json.h"
#include "platform/ScriptedDialogService.h"
#include "services/EncryptionProvider.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

// What the assistant's tests give the program: a stand-in chat-completions service, its replies,
// and the settings that point the assistant at it.

// A chat-completions reply whose first choice's message carries content.
inline QByteArray chatReply(const QString& content) {
    Json::Value message = Json::Value::object();
    message["role"] = "assistant";
    message["content"] = Json::Std(content);
    Json::Value choice = Json::Value::object();
    choice["message"] = message;
    Json::Value reply = Json::Value::object();
    reply["choices"] = Json::Value::array({choice});
    return Json::DumpUtf8(reply);
}

// A secret's setting text as the settings window stores it: encrypted with the secret's own key,
// in Base64.
inline QString encrypted(const QString& secretName, const QString& text) {
    EncryptionProvider secrets(QString::fromLatin1(App::ApplicationIdentifier), secretName);
    return QString::fromLatin1(secrets.encryptContent(text.toUtf8()).toBase64());
}

// A fresh home, settings store and scripted dialogs, and a stand-in service on 127.0.0.1 that the
// assistant's settings name, with the key "sk-test"; windows open where they are put.
class AgentStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mSettings = std::make_unique<SettingsProvider>(QString::fromLatin1(App::ApplicationIdentifier));
        SettingsAccess::SetOverride(mSettings.get());
        mDialogs = ScriptedDialogService::Install();
        ASSERT_TRUE(mServer.Listen());
        mSettings->setValue(QStringLiteral("AgentKey"),
                            encrypted(QStringLiteral("agentKey"), QStringLiteral("sk-test")));
        mSettings->setValue(
            QStringLiteral("AgentEndpoint"),
            encrypted(QStringLiteral("agentEndpoint"), mServer.Url(QStringLiteral("/v1/chat/completions"))));
        mSettings->setValue(QStringLiteral("rememberWindowPosition"), QStringLiteral("False"));
    }
    void TearDown() override {
        DialogService::SetInstance(nullptr);
        SettingsAccess::SetOverride(nullptr);
    }

    QString mRoot;
    std::unique_ptr<SettingsProvider> mSettings;
    ScriptedDialogService* mDialogs = nullptr;
    LocalHttpServer mServer;
};
