// The real save dialog, driven as a user would drive it.
#include "TestEnvironment.h"

#include "platform/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
template <typename T> T* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

// A bare name is completed with the type's extension before the dialog checks for an existing
// file, so a file of the completed name is never replaced without the user's consent.
TEST(QtDialogService, ABareNameThatCompletesToAnExistingFileAsksBeforeReplacingIt) {
    const QString folder = TestEnvironment::Reset();
    const QString existing = QDir(folder).filePath(QStringLiteral("notes.pdf"));
    TestEnvironment::WriteFile(existing, "%PDF- the user's file");

    bool typed = false;
    QStringList asked;
    QPointer<QMessageBox> answered;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* box = shownDialog<QMessageBox>()) {
            if (box == answered)
                return;
            answered = box;
            asked << box->text();
            // Declines the replacement; the save dialog stays open.
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
            return;
        }
        auto* dialog = shownDialog<QFileDialog>();
        if (!dialog)
            return;
        if (!typed) {
            typed = true;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("notes"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    driver.start(50);

    QtDialogService service;
    const QString chosen =
        service.SaveFile(nullptr, QStringLiteral("Save PDF"), QDir(folder).filePath(QStringLiteral("x.pdf")),
                         {FileType::PDF()});
    driver.stop();
    EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("notes.pdf"))) << asked.first().toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(existing), QByteArray("%PDF- the user's file"));
}

// A bare name of no existing file comes back completed.
TEST(QtDialogService, ABareNameComesBackWithTheTypesExtension) {
    const QString folder = TestEnvironment::Reset();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* dialog = shownDialog<QFileDialog>()) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("fresh"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    driver.start(50);
    QtDialogService service;
    const QString chosen =
        service.SaveFile(nullptr, QStringLiteral("Save PDF"), QDir(folder).filePath(QStringLiteral("x.pdf")),
                         {FileType::PDF()});
    driver.stop();
    EXPECT_EQ(chosen, QDir(folder).filePath(QStringLiteral("fresh.pdf")));
}
