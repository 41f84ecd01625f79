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

// What the user meets in the real dialogs: a save dialog opens in the proposed file's folder with
// its name filled in, an open dialog in the folder it is given, and both list the types by names a
// person reads.
TEST(QtDialogService, DialogsStartWhereTheyAreToldAndNameTheTypesReadably) {
    const QString home = TestEnvironment::Reset();
    const QString folder = QDir(home).filePath(QStringLiteral("notes"));
    QDir().mkpath(folder);
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("sample.md")), "# Sample\n");
    FileType markdown;
    markdown.Name = QStringLiteral("MarkdownDocument");
    markdown.Description = QStringLiteral("Markdown document");
    markdown.Extensions = QStringLiteral(".md");

    struct Seen {
        QString directory;
        QString fileName;
        QStringList filters;
    };
    const auto drive = [](Seen& seen) {
        auto* driver = new QTimer;
        QObject::connect(driver, &QTimer::timeout, [driver, &seen] {
            auto* dialog = shownDialog<QFileDialog>();
            if (!dialog)
                return;
            seen.directory = dialog->directory().absolutePath();
            seen.fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            seen.filters = dialog->nameFilters();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            driver->deleteLater();
        });
        driver->start(50);
    };

    QtDialogService service;
    Seen save;
    drive(save);
    EXPECT_TRUE(service
                    .SaveFile(nullptr, QStringLiteral("Save PDF"), QDir(folder).filePath(QStringLiteral("sample.pdf")),
                              {FileType::PDF()})
                    .isEmpty());
    EXPECT_EQ(save.directory, folder);
    EXPECT_EQ(save.fileName, QStringLiteral("sample.pdf"));
    EXPECT_EQ(save.filters, QStringList{QStringLiteral("PDF document (*.pdf)")});

    Seen opened;
    drive(opened);
    EXPECT_TRUE(service.OpenFiles(nullptr, QStringLiteral("Open Markdown File"), {markdown}, folder).isEmpty());
    EXPECT_EQ(opened.directory, folder);
    EXPECT_EQ(opened.filters, QStringList{QStringLiteral("Markdown document (*.md)")});
}

// A document's name with the export's extension, beside the document.
TEST(FileTypeTest, ProposedForTakesTheDocumentsNameAndFolder) {
    const FileType pdf = FileType::PDF();
    const struct {
        const char* document;
        const char* proposed;
    } cases[] = {
        {"/d/notes.md", "/d/notes.pdf"},   {"/d/my.notes.md", "/d/my.notes.pdf"},
        {"/d/README", "/d/README.pdf"},    {"/d/.hidden", "/d/.hidden.pdf"},
        {"", "Untitled.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdf.ProposedFor(QString::fromLatin1(c.document)), QString::fromLatin1(c.proposed)) << c.document;
}
