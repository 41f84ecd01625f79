/*
 * Checks the recall of earlier instructions, first on its own and then behind the prompt's keys.
 * The recall keeps one number, its position counted from the end of the agent's turns, and reads
 * the turns through the agent at each call, so a turn pushed onto the list is found without
 * telling it. Up walks towards older user turns and Down towards newer ones. PromptKeys turns key
 * presses into these calls, puts the result into the text area and signals Return.
 */
#include "assistant/PromptRecall.h"
#include "assistant/DocumentAgent.h"
#include "assistant/PromptKeys.h"

#include <QSignalSpy>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Starts from an explicit array, so an empty initializer list gives an empty list of turns and not
// a null value. The roles go in as written, which lets a test mix "user" and "USER".
DocumentAgent::Turns conversation(std::initializer_list<std::pair<const char*, const char*>> turns) {
    auto list = std::make_shared<Json::Value>(Json::Value::array());
    for (const auto& [role, content] : turns) {
        Json::Value turn = Json::Value::object();
        turn["role"] = role;
        turn["content"] = content;
        list->push_back(turn);
    }
    return list;
}

} // namespace

TEST(PromptRecallTest, UpGivesOlderInstructionsAndDownNewerOnes) {
    DocumentAgent agent{QString(), QString(), QString(), QString()};
    agent.setHistory(conversation({{"user", "one"},
                                   {"assistant", "reply one"},
                                   {"USER", "two"},
                                   {"assistant", "reply two"},
                                   {"system", "not recalled"},
                                   {"user", "three"},
                                   {"assistant", "reply three"}}));
    PromptRecall recall(&agent);

    // A script of presses and what each gives; "" where nothing lies that way.
    struct Step {
        char key; // 'U'p or 'D'own
        const char* text;
    };
    // With the last turn at position 1, "three" lies at 2, "two" at 5 and "one" at 7; the replies
    // and the system turn between them are stepped over. The Down that misses at "three" leaves
    // the position at 2, so the final Up gives "two" and not "three" again.
    const QList<Step> steps = {{'D', ""}, {'U', "three"}, {'U', "two"},   {'U', "one"}, {'U', ""},
                               {'U', ""}, {'D', "two"},   {'D', "three"}, {'D', ""},    {'U', "two"}};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const qint64 before = recall.messageIndexFromEnd();
        const QString text = steps[i].key == 'U' ? recall.getPreviousMessage() : recall.getNextMessage();
        EXPECT_EQ(text, QString::fromUtf8(steps[i].text)) << "step " << i;
        if (text.isEmpty()) {
            EXPECT_EQ(recall.messageIndexFromEnd(), before) << "a miss keeps the position, step " << i;
        }
    }

    // After a send the recall starts over from the newest turn, the instruction just sent.
    agent.History()->push_back(Json::Value::object({{"role", "user"}, {"content", "four"}}));
    recall.Reset();
    EXPECT_EQ(recall.getPreviousMessage(), QStringLiteral("four"));
    EXPECT_EQ(recall.getPreviousMessage(), QStringLiteral("three"));

    // No turns, odd turns and a position outside the list give nothing and read nothing outside.
    agent.setHistory(conversation({}));
    // The recall was not reset, so its position still points at "three", 3 from the end, while the
    // list is now empty.
    EXPECT_EQ(recall.getPreviousMessage(), QString());
    EXPECT_EQ(recall.getNextMessage(), QString());
    agent.History()->push_back(Json::Value("not a turn"));
    agent.History()->push_back(Json::Value::object({{"role", "user"}}));
    recall.setMessageIndexFromEnd(50);
    EXPECT_EQ(recall.getPreviousMessage(), QString());
    EXPECT_EQ(recall.getNextMessage(), QString());
    recall.Reset();
    EXPECT_EQ(recall.getPreviousMessage(), QString()) << "a user turn without content recalls as empty";
    // Unlike a miss, this empty result moved the position: the turn has the user role and counts
    // as found.
    EXPECT_EQ(recall.messageIndexFromEnd(), 1);
}

TEST(PromptRecallTest, ThePromptsKeys) {
    DocumentAgent agent{QString(), QString(), QString(), QString()};
    agent.setHistory(conversation({{"user", "first"}, {"assistant", "a"}, {"user", "second"}}));
    PromptRecall recall(&agent);
    QTextEdit prompt;
    PromptKeys keys(&prompt, &recall);
    QSignalSpy returns(&keys, &PromptKeys::ReturnPressed);
    prompt.show();

    prompt.setPlainText(QStringLiteral("typed"));
    QTest::keyClick(&prompt, Qt::Key_Return);
    QTest::keyClick(&prompt, Qt::Key_Enter);
    EXPECT_EQ(returns.count(), 2);
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("typed")) << "Return is consumed, not typed";

    // Shift+Return breaks the line in place of the selection, or at the caret.
    QTextCursor cursor = prompt.textCursor();
    // Positions 1 to 3 select "yp" of "typed"; the break replaces them and leaves the caret behind
    // it, where the second break goes in.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    prompt.setTextCursor(cursor);
    QTest::keyClick(&prompt, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("t\ned"));
    QTest::keyClick(&prompt, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("t\n\ned"));
    EXPECT_EQ(returns.count(), 2);

    QTest::keyClick(&prompt, Qt::Key_Up);
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("second"));
    // The caret lands at the end of the recalled text, which is why the "!" typed below is
    // appended.
    EXPECT_EQ(prompt.textCursor().position(), 6);
    QTest::keyClick(&prompt, Qt::Key_Up);
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("first"));
    QTest::keyClick(&prompt, Qt::Key_Up);
    EXPECT_EQ(prompt.toPlainText(), QString()) << "nothing older clears the prompt";
    QTest::keyClick(&prompt, Qt::Key_Down);
    // The Up that cleared the prompt left the position on "first", so Down goes on to "second".
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("second"));

    // Other keys are the text area's.
    QTest::keyClicks(&prompt, QStringLiteral("!"));
    EXPECT_EQ(prompt.toPlainText(), QStringLiteral("second!"));
    // False tells that the key was not handled.
    EXPECT_FALSE(keys.prompt_KeyDown(Qt::Key_Tab, Qt::NoModifier));
}
