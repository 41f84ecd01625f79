#pragma once

#include <QString>

class DocumentAgent;

// Brings earlier instructions of the conversation back into the prompt: each getPreviousMessage
// gives an older "user" turn, each getNextMessage a newer one, and the empty text when none lies
// that way. It reads the client's turns afresh on every call, so replies that arrive between two
// calls and a list shared with the document are seen as they are.
class PromptRecall {
public:
    explicit PromptRecall(const DocumentAgent* agent) : mAgent(agent) {}

    // The position of the last recalled turn, counted from the newest turn (1 = newest); 0 when
    // nothing has been recalled since the start or the last Reset.
    qint64 messageIndexFromEnd() const { return mMessageIndexFromEnd; }
    void setMessageIndexFromEnd(qint64 value) { mMessageIndexFromEnd = value; }
    // After a send or a cancel the recall starts over from the newest turn.
    void Reset() { mMessageIndexFromEnd = 0; }

    QString getPreviousMessage();
    QString getNextMessage();

private:
    const DocumentAgent* mAgent;
    qint64 mMessageIndexFromEnd = 0;
};
