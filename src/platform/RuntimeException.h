#pragma once

#include <QString>
#include <exception>
#include <string>

// The one exception hierarchy of the program: every error carries a message and an error number.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(QString message = {}, int errorNumber = 0)
        : mMessage(std::move(message)), mErrorNumber(errorNumber), mWhat(mMessage.toStdString()) {}

    const QString& Message() const noexcept { return mMessage; }
    int ErrorNumber() const noexcept { return mErrorNumber; }
    // The class name shown in error reports.
    virtual QString Type() const { return QStringLiteral("RuntimeException"); }
    const char* what() const noexcept override { return mWhat.c_str(); }

private:
    QString mMessage;
    int mErrorNumber;
    std::string mWhat;
};

#define QUENDREL_EXCEPTION(Name)                                                                             \
    class Name : public RuntimeException {                                                                   \
    public:                                                                                                  \
        using RuntimeException::RuntimeException;                                                            \
        QString Type() const override { return QStringLiteral(#Name); }                                      \
    }

// Use of an object that is not there.
QUENDREL_EXCEPTION(NilObjectException);
// An index outside an array.
QUENDREL_EXCEPTION(OutOfBoundsException);
// A failed database operation.
QUENDREL_EXCEPTION(DatabaseException);
// A file that cannot be found, read or written.
QUENDREL_EXCEPTION(IOException);
// Text that is not valid JSON, or a missing member.
QUENDREL_EXCEPTION(JSONException);
// A key that a dictionary or JSON object does not hold.
QUENDREL_EXCEPTION(KeyNotFoundException);
// An argument outside what the operation accepts.
QUENDREL_EXCEPTION(InvalidArgumentException);
// A failed encryption or decryption.
QUENDREL_EXCEPTION(CryptoException);
// A connection that failed or timed out before any HTTP status arrived.
QUENDREL_EXCEPTION(NetworkException);

#undef QUENDREL_EXCEPTION
