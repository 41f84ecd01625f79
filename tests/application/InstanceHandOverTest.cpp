// Later starts hand files and folders to a first instance that holds a long document (rendered in
// two parts) with an unsaved edit. Acting on a message opens documents, which runs nested event
// loops (page calls, the large-folder question) while the later start quits and its connection
// goes: the first instance must live, open what it was handed in order, and keep the edit.
#include "ProgramInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
struct HandOver {
    const char* name;
    // What each later start names, in order: files and folders under the test's root.
    QStringList handed;
    // The answers to the large-folder questions, given once every later start has quit.
    QStringList answers;
    // The documents the window lists after the long one, in explorer order.
    QStringList opened;
};

const QString Big = QStringLiteral("big");
const QString Six = QStringLiteral("six");

QStringList bigDocuments() {
    return {QStringLiteral("big/b01.md"), QStringLiteral("big/b02.md"), QStringLiteral("big/b03.md")};
}
QStringList sixDocuments() {
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << QStringLiteral("six/s%1.md").arg(i);
    return files;
}

const HandOver Cases[] = {
    {"AFile", {QStringLiteral("a.md")}, {}, {QStringLiteral("a.md")}},
    {"AFolderOfSixFiles", {Six}, {}, sixDocuments()},
    {"ALargeFolderAnsweredYes", {Big}, {QStringLiteral("Yes")}, bigDocuments()},
    {"ALargeFolderAnsweredNo", {Big}, {QStringLiteral("No")}, {}},
    {"TenInQuickSuccession",
     {Big, QStringLiteral("a.md"), QStringLiteral("b.md"), Six, QStringLiteral("a.md"),
      QStringLiteral("c.md"), QStringLiteral("d.md"), QStringLiteral("e.md"), QStringLiteral("f.md"),
      QStringLiteral("g.md")},
     {QStringLiteral("Yes")},
     bigDocuments() + QStringList{QStringLiteral("a.md"), QStringLiteral("b.md")} + sixDocuments() +
         QStringList{QStringLiteral("c.md"), QStringLiteral("d.md"), QStringLiteral("e.md"),
                     QStringLiteral("f.md"), QStringLiteral("g.md")}},
};

class InstanceHandOverTest : public ::testing::TestWithParam<HandOver> {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
        mRoot = TestEnvironment::Reset();
        // Over 100 KB: rendered in two parts.
        QByteArray text = "# A long document\n\n";
        for (int section = 1; text.size() < 120 * 1024; ++section)
            text += "## Section " + QByteArray::number(section) +
                    "\n\nA paragraph of ordinary text that fills the page, with *emphasis*, `code` and a "
                    "[link](#top), long enough that a few hundred of them make a long document.\n\n";
        write(QStringLiteral("long.md"), text);
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
            write(QString::fromLatin1(name) + QStringLiteral(".md"), "# " + QByteArray(name) + "\n\nText.\n");
        for (const QString& file : sixDocuments())
            write(file, "# " + file.toUtf8() + "\n");
        // Thirty-seven files, three of them Markdown: the question is asked, three documents open.
        for (const QString& file : bigDocuments())
            write(file, "# " + file.toUtf8() + "\n");
        for (int i = 1; i <= 34; ++i)
            write(QStringLiteral("big/notes%1.txt").arg(i, 2, 10, QLatin1Char('0')), "notes\n");
    }

    void write(const QString& relative, const QByteArray& content) {
        TestEnvironment::WriteFile(path(relative), content);
    }
    QString path(const QString& relative) const { return QDir(mRoot).filePath(relative); }

    QString mRoot;
};

TEST_P(InstanceHandOverTest, TheFirstInstanceLivesOpensTheDocumentsInOrderAndKeepsTheEdit) {
    const HandOver& handOver = GetParam();
    const QString answers = path(QStringLiteral("answers.txt"));
    ProgramInstance first(
        mRoot, {path(QStringLiteral("long.md"))}, {},
        {QStringLiteral("QUENDREL_PROBE_USER=hold"), QStringLiteral("QUENDREL_PROBE_ANSWERS=") + answers});
    ASSERT_TRUE(first.waitForLog(QStringLiteral("User: edited"), 1, 180000)) << first.log().toStdString();

    // Each later start is started once the one before it has been heard, so that the order is
    // known; none waits for the one before it to quit.
    std::vector<std::unique_ptr<ProgramInstance>> later;
    QStringList received;
    for (const QString& handed : handOver.handed) {
        later.push_back(std::make_unique<ProgramInstance>(mRoot, QStringList{path(handed)}));
        const QString message = QStringLiteral("Instance message received: load=") + path(handed) + u'\n';
        received << message;
        ASSERT_TRUE(first.waitForLog(message, received.count(message), 60000)) << first.log().toStdString();
        // The large folder's question is up before the next later start speaks.
        if (handed == Big)
            ASSERT_TRUE(
                first.waitForLog(QStringLiteral("User: question: Found 37 files to load.\n"), 1, 120000))
                << first.log().toStdString();
    }
    for (const auto& start : later) {
        ASSERT_TRUE(start->waitForExit());
        EXPECT_EQ(start->process().exitCode(), 0) << start->log().toStdString();
    }
    // Only now, with every later start gone, is the question answered.
    if (!handOver.answers.isEmpty()) {
        TestEnvironment::WriteFile(answers, handOver.answers.join(u'\n').toUtf8() + '\n');
        ASSERT_TRUE(first.waitForLog(QStringLiteral("User: answered: ") + handOver.answers.last(), 1, 60000))
            << first.log().toStdString();
    }

    QStringList documents{path(QStringLiteral("long.md"))};
    for (const QString& opened : handOver.opened)
        documents << path(opened);
    QString current = documents.last();
    if (handOver.handed.last() != Big && handOver.handed.last() != Six)
        current = path(handOver.handed.last());
    const QString state = QStringLiteral("User: state: documents: %1; current: %2; edit kept: yes\n")
                              .arg(documents.join(u'|'), current);
    EXPECT_TRUE(first.waitForLog(state, 1, 300000)) << state.toStdString() << first.log().toStdString();
    // Still heard and acted on afterwards: a later start without a document.
    {
        ProgramInstance focus(mRoot, {});
        ASSERT_TRUE(first.waitForLog(QStringLiteral("Instance message: focus=Nil"), 1, 60000))
            << first.log().toStdString();
        ASSERT_TRUE(focus.waitForExit());
    }
    ASSERT_EQ(first.process().state(), QProcess::Running) << first.log().toStdString();
    const QString& seen = first.log();
    const qsizetype last = seen.lastIndexOf(QStringLiteral("User: state: "));
    EXPECT_EQ(seen.mid(last, seen.indexOf(u'\n', last) + 1 - last), state) << seen.toStdString();

    // Acted on in the order received, the ones behind the question only after its answer.
    const QString& log = first.log();
    qsizetype at = 0;
    for (qsizetype i = 0; i < handOver.handed.size(); ++i) {
        const QString acted = QStringLiteral("Instance message: load=") + path(handOver.handed[i]) + u'\n';
        const qsizetype found = log.indexOf(acted, at);
        ASSERT_GE(found, 0) << acted.toStdString() << log.toStdString();
        if (i > 0 && handOver.handed.first() == Big)
            EXPECT_GT(found, log.indexOf(QStringLiteral("User: answered:"))) << log.toStdString();
        at = found + 1;
    }
    EXPECT_EQ(log.count(QStringLiteral("User: question:")), handOver.handed.count(Big)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LaterStarts, InstanceHandOverTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HandOver>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
