#pragma once

#include "platform/RuntimeException.h"

#include <QList>
#include <QString>

// One failure as the crash reporter sees it: the exception's class name, message and error
// number, and the call stack, innermost frame first.
//
// On Linux the stack of the throw site is gone once the exception is caught, so the stack is the
// best-effort stack of the place that captured it (the unhandled-exception handler): frames are
// named by the dynamic symbol table where it knows them, else by module and offset.
class SentryError {
public:
    struct StackFrame {
        QString Name;
        quint64 Address = 0;
    };

    SentryError() = default;
    SentryError(QString type, QString message, int errorNumber, QList<StackFrame> frames = {})
        : mType(std::move(type)), mMessage(std::move(message)), mErrorNumber(errorNumber),
          mStackFrames(std::move(frames)) {}
    // The exception with no stack.
    static SentryError From(const RuntimeException& error);
    // The exception with the stack of the caller of this function.
    static SentryError FromHere(const RuntimeException& error);

    // The calling thread's stack, innermost first, without the frames of this capture itself.
    static QList<StackFrame> CaptureStack(int skip = 0);

    const QString& Type() const { return mType; }
    const QString& Message() const { return mMessage; }
    int ErrorNumber() const { return mErrorNumber; }
    const QList<StackFrame>& StackFrames() const { return mStackFrames; }
    // One frame name per line, innermost first.
    QStringList StackText() const;

private:
    QString mType = QStringLiteral("RuntimeException");
    QString mMessage;
    int mErrorNumber = 0;
    QList<StackFrame> mStackFrames;
};
