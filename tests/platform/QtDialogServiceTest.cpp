// The real save dialog, driven as a user would drive it.
#include "TestEnvironment.h"

#include "platform/PaperLayout.h"
#include "platform/PlainText.h"
#include "platform/QtDialogService.h"
#include "platform/ScriptedDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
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
            // The user presses Escape: only the user closes a message.
            QMetaObject::invokeMethod(box, [box] { QTest::keyClick(box, Qt::Key_Escape); }, Qt::QueuedConnection);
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

// A name that looks like markup: the question before it is replaced is the program's own and shows
// the name as the characters it is; "No" goes back to the save dialog at that name, "Yes" takes it.
TEST(QtDialogService, TheQuestionBeforeReplacingAFileShowsItsNameAsText) {
    const QString folder = TestEnvironment::Reset();
    const QString name = QStringLiteral("<h1>K<img src=x>.md");
    const QString existing = QDir(folder).filePath(name);
    TestEnvironment::WriteFile(existing, "# the user's file\n");
    FileType markdown;
    markdown.Name = QStringLiteral("MarkdownDocument");
    markdown.Description = QStringLiteral("Markdown document");
    markdown.Extensions = QStringLiteral(".md");

    struct Asked {
        QString text, explanation;
        Qt::TextFormat textFormat = Qt::AutoText, explanationFormat = Qt::AutoText;
    };
    QList<Asked> asked;
    QStringList namesShown;
    QList<bool> dialogsAskThemselves;
    QPointer<QWidget> handled;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* box = shownDialog<QMessageBox>()) {
            if (box == handled)
                return;
            handled = box;
            const auto* main = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            Asked seen;
            if (main)
                seen = {main->text(), QString(), main->textFormat(), Qt::AutoText};
            if (informative) {
                seen.explanation = informative->text();
                seen.explanationFormat = informative->textFormat();
            }
            asked << seen;
            // "No" the first time, "Yes" the second.
            const QString answer = asked.size() == 1 ? QStringLiteral("&No") : QStringLiteral("&Yes");
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove(u'&') == QString(answer).remove(u'&'))
                    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            return;
        }
        auto* dialog = shownDialog<QFileDialog>();
        if (!dialog || dialog == handled)
            return;
        handled = dialog;
        dialogsAskThemselves << !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        namesShown << field->text();
        field->setText(name);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    driver.start(50);

    QtDialogService service;
    const QString chosen = service.SaveFile(nullptr, QStringLiteral("Save Markdown File"),
                                            QDir(folder).filePath(QStringLiteral("x.md")), {markdown});
    driver.stop();
    EXPECT_EQ(chosen, existing);
    EXPECT_EQ(dialogsAskThemselves, QList<bool>({false, false}));
    // The second dialog opens at the name the first one was given.
    EXPECT_EQ(namesShown, QStringList({QStringLiteral("x.md"), name}));
    ASSERT_EQ(asked.size(), 2);
    for (const Asked& question : asked) {
        EXPECT_EQ(question.text, QStringLiteral("The file %1 already exists.").arg(name));
        EXPECT_EQ(question.textFormat, Qt::PlainText);
        EXPECT_EQ(question.explanation, QStringLiteral("Do you wish to replace it?"));
        EXPECT_EQ(question.explanationFormat, Qt::PlainText);
    }
    EXPECT_EQ(TestEnvironment::ReadFile(existing), QByteArray("# the user's file\n"));
}

// Every save dialog of the program asks before its choice replaces a file, the scripted one of the
// tests too; a file that is not there is taken without a question.
TEST(DialogServiceTest, ASaveOntoAnExistingFileAsksFirst) {
    const QString folder = TestEnvironment::Reset();
    const QString existing = QDir(folder).filePath(QStringLiteral("<b>taken &amp; <i>co.pdf"));
    const QString fresh = QDir(folder).filePath(QStringLiteral("fresh.pdf"));
    TestEnvironment::WriteFile(existing, "%PDF- the user's file");
    const struct {
        const char* what;
        QStringList paths;
        QStringList answers;
        QString chosen;
        int questions;
    } cases[] = {
        {"a new file", {fresh}, {}, fresh, 0},
        {"replaced on Yes", {existing}, {QStringLiteral("Yes")}, existing, 1},
        {"No, then cancelled", {existing, QString()}, {QStringLiteral("No")}, QString(), 1},
        {"no answer counts as No", {existing}, {}, QString(), 1},
        {"No, then another name", {existing, fresh}, {QStringLiteral("No")}, fresh, 1},
        {"No, then the same name and Yes",
         {existing, existing},
         {QStringLiteral("No"), QStringLiteral("Yes")},
         existing,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogService* dialogs = ScriptedDialogService::Install();
        for (const QString& path : c.paths)
            dialogs->AnswerPath(path);
        for (const QString& answer : c.answers)
            dialogs->AnswerMessage(answer);
        EXPECT_EQ(DialogService::Instance().SaveFile(nullptr, QStringLiteral("Save PDF"),
                                                     QDir(folder).filePath(QStringLiteral("start.pdf")),
                                                     {FileType::PDF()}),
                  c.chosen);
        int questions = 0;
        QStringList proposed;
        for (const ScriptedDialogService::Shown& shown : dialogs->History()) {
            if (shown.Kind == QStringLiteral("save")) {
                proposed << shown.SuggestedPath;
                continue;
            }
            ++questions;
            EXPECT_EQ(shown.Content.Title, QStringLiteral("Save PDF"));
            EXPECT_EQ(shown.Content.Text,
                      QStringLiteral("The file <b>taken &amp; <i>co.pdf already exists."));
            EXPECT_EQ(shown.Content.Explanation, QStringLiteral("Do you wish to replace it?"));
            EXPECT_EQ(shown.Content.Buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
            EXPECT_EQ(shown.Content.DefaultButton, 1);
            EXPECT_EQ(shown.Content.CancelButton, 1);
            EXPECT_EQ(shown.Content.TextFormat, DialogService::Format::Plain);
        }
        EXPECT_EQ(questions, c.questions);
        // Each dialog after a "No" opens at the name that was declined.
        for (qsizetype i = 1; i < proposed.size(); ++i)
            EXPECT_EQ(proposed[i], existing);
    }
    DialogService::SetInstance(nullptr);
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

// The real print dialog proposes, for a print to a file, the file the program gave the printer (the
// document's own name with ".pdf", character for character), not one it makes of the name the
// print queue shows; the printer otherwise still prints where it did. Chosen, the print to a file
// goes into that file, under that job title.
TEST(QtDialogService, ThePrintDialogProposesTheDocumentsOwnFileForAPrintToAFile) {
    const QString folder = TestEnvironment::Reset();
    const struct {
        QString name;
        QString stem;
    } cases[] = {
        {QStringLiteral("rep\u202Efdp.md"), QStringLiteral("rep\u202Efdp")},
        {QStringLiteral("q \u2067abc 123\u2069 \u200F1.2.md"), QStringLiteral("q \u2067abc 123\u2069 \u200F1.2")},
        {QStringLiteral("plain notes.md"), QStringLiteral("plain notes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString proposal = QDir(folder).filePath(c.stem + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        const QPrinter::OutputFormat before = printer.outputFormat();
        PaperLayout::Prepare(printer, c.name, proposal);
        EXPECT_EQ(printer.outputFormat(), before);
        EXPECT_EQ(printer.docName(), PlainText::ShowDirectionMarks(c.name));

        QString field;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = shownDialog<QPrintDialog>();
            if (!dialog)
                return;
            driver.stop();
            field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
            // The user picks the print to a file, the last entry, and prints.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->count() - 1);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        driver.start(50);
        QtDialogService service;
        EXPECT_TRUE(service.Print(nullptr, &printer));
        EXPECT_EQ(field, proposal);
        EXPECT_EQ(PaperLayout::PdfFileOf(printer), proposal);
        EXPECT_EQ(printer.docName(), PlainText::ShowDirectionMarks(c.name));
    }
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

// Addresses, file names and messages from outside are shown as the characters they are: markup in
// them draws nothing, links nothing, and no click in the box opens anything. Only a text the
// program asks to be read as markup is.
TEST(QtDialogService, OutsideTextIsShownAsItIsAndNothingInItOpens) {
    TestEnvironment::Reset();
    const QString hostile[] = {
        QStringLiteral("https://x.example/<a href='file:///etc/hostname'>open</a>"),
        QStringLiteral("<b><font size=7>https://bank.example/</font></b>"),
        QStringLiteral("<img src='/usr/share/icons/hicolor/48x48/apps/x.png'> file.md"),
        QStringLiteral("<!-- -->&lt;not an entity&gt; &amp; \"quotes\""),
        QStringLiteral("notes <i>draft</i>.md\nsecond line"),
        QStringLiteral("rep\u202Efdp.md \u2067x\u2069\u200F [*]"),
    };
    struct Seen {
        QString text, explanation;
        Qt::TextFormat textFormat = Qt::AutoText, explanationFormat = Qt::AutoText;
        bool opensLinks = true;
        QString title;
    };
    const auto shown = [](const QString& text, const QString& explanation, DialogService::Format format) {
        Seen seen;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* box = shownDialog<QMessageBox>();
            if (!box)
                return;
            const auto* main = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            if (main && informative) {
                seen = {main->text(), informative->text(), main->textFormat(), informative->textFormat(),
                        main->openExternalLinks() || informative->openExternalLinks(), box->windowTitle()};
            }
            // The user presses Escape: only the user closes a message.
            QMetaObject::invokeMethod(box, [box] { QTest::keyClick(box, Qt::Key_Escape); }, Qt::QueuedConnection);
        });
        driver.start(20);
        DialogService::Message message;
        message.Title = text;
        message.Text = text;
        message.Explanation = explanation;
        message.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        message.CancelButton = 1;
        message.TextFormat = format;
        QtDialogService service;
        EXPECT_EQ(service.ShowMessage(nullptr, message), 1);
        return seen;
    };
    for (const QString& text : hostile) {
        const Seen seen = shown(text, text, DialogService::Format::Plain);
        // As it is, but for its direction marks, which show as their code points.
        EXPECT_EQ(seen.text, PlainText::ShowDirectionMarks(text));
        EXPECT_EQ(seen.explanation, PlainText::ShowDirectionMarks(text));
        EXPECT_EQ(seen.title, PlainText::WindowTitle(text));
        EXPECT_EQ(seen.textFormat, Qt::PlainText) << text.toStdString();
        EXPECT_EQ(seen.explanationFormat, Qt::PlainText) << text.toStdString();
        EXPECT_FALSE(seen.opensLinks);
    }
    // What callers give by default is plain.
    EXPECT_EQ(DialogService::Message().TextFormat, DialogService::Format::Plain);
    // Markup the program wrote itself is drawn, and still opens nothing.
    const Seen rich = shown(QStringLiteral("<b>Saved</b>"), QStringLiteral("<a href='https://example.com/'>more</a>"),
                            DialogService::Format::Rich);
    EXPECT_EQ(rich.textFormat, Qt::RichText);
    EXPECT_EQ(rich.explanationFormat, Qt::RichText);
    EXPECT_FALSE(rich.opensLinks);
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
