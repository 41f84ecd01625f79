/*
 * Filters the prompt's events so that a few keys get a meaning of their own. A key press goes from
 * eventFilter to prompt_KeyDown, whose true result keeps it from the text area. Sending is left to
 * the receivers of ReturnPressed, while recalled texts go in through replaceText.
 */
#include "assistant/PromptKeys.h"

#include "assistant/PromptRecall.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>

PromptKeys::PromptKeys(QTextEdit* prompt, PromptRecall* recall, QObject* parent)
    : QObject(parent), mPrompt(prompt), mRecall(recall) {
    mPrompt->installEventFilter(this);
}

bool PromptKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPrompt && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return prompt_KeyDown(key->key(), key->modifiers());
    }
    return QObject::eventFilter(watched, event);
}

bool PromptKeys::prompt_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers & Qt::ShiftModifier) {
            // The platform's line ending, in place of the selection if there is one.
            mPrompt->textCursor().insertText(QStringLiteral("\n"));
        } else {
            emit ReturnPressed();
        }
        // Also true after Shift+Return, or the text area would break the line a second time.
        return true;
    case Qt::Key_Up:
        // With nothing older the recall gives the empty text, which clears the prompt.
        replaceText(mRecall->getPreviousMessage());
        return true;
    case Qt::Key_Down:
        replaceText(mRecall->getNextMessage());
        return true;
    default:
        return false;
    }
}

void PromptKeys::replaceText(const QString& text) {
    mPrompt->setPlainText(text);
    // Ready to be edited further or sent as it is.
    mPrompt->moveCursor(QTextCursor::End);
}
