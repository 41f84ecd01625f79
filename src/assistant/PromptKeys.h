#pragma once

#include <QObject>

class PromptRecall;
class QTextEdit;

// The keys the assistant's prompt handles itself: Return sends (ReturnPressed), Shift+Return
// breaks the line, Up and Down replace the whole text by an older or a newer instruction from the
// recall. Every other key is left to the text area.
class PromptKeys : public QObject {
    Q_OBJECT

public:
    // Filters prompt's key presses from now on; both must outlive this object.
    PromptKeys(QTextEdit* prompt, PromptRecall* recall, QObject* parent = nullptr);

    // The prompt's KeyDown: true when the key was handled here.
    bool prompt_KeyDown(int key, Qt::KeyboardModifiers modifiers);

signals:
    void ReturnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void replaceText(const QString& text);

    QTextEdit* mPrompt;
    PromptRecall* mRecall;
};
