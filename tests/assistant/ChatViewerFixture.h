/*
 * Builds a fresh view for each test after resetting the environment, and takes it down afterwards.
 */
#pragma once

// The transcript's test fixture: a shown view whose page has loaded, with scripted dialogs.
#include "TestEnvironment.h"

#include "assistant/ChatViewer.h"
#include "platform/ScriptedDialogService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

class ChatViewerFixture : public ::testing::Test {
protected:
    static constexpr int kLoad = 60000;

    void SetUp() override {
        TestEnvironment::Reset();
        mDialogs = ScriptedDialogService::Install();
        mView = std::make_unique<ChatViewer>();
        mView->resize(500, 400);
        QSignalSpy opened(mView.get(), &ChatViewer::Opening);
        mView->Open();
        mView->show();
        // Opening may already have come during Open() or show(); wait() sees only later signals,
        // so the count is checked first.
        ASSERT_TRUE(opened.count() > 0 || opened.wait(kLoad));
    }
    void TearDown() override {
        // The view goes first, while the dialog service is still set.
        mView.reset();
        DialogService::SetInstance(nullptr);
    }

    ScriptedDialogService* mDialogs = nullptr;
    std::unique_ptr<ChatViewer> mView;
};
