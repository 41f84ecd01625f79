#pragma once

#include "suite/base/BaseControl.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

struct sqlite3;

// Hands out UUID version 7 texts: 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12,
// beginning with the Unix time in milliseconds. A private in-memory SQLite view computes each one;
// the generator then keeps the results strictly increasing, so identifiers made within one
// millisecond (or after the clock stepped back) still sort in the order they were made.
// UI thread only.
class TarveshUUID : public TarveshSuite::BaseControl {
    Q_OBJECT

public:
    ~TarveshUUID() override;

    // The next identifier. The first call sets the generator up; a failed set-up raises
    // DatabaseException and is tried again at the next call.
    static QString Get();

private:
    TarveshUUID();
    // Reads the view once.
    QString getNext();
    // The text made strictly greater than the last one handed out.
    QString following(const QString& candidate);

    static std::unique_ptr<TarveshUUID>& instance();

    sqlite3* db = nullptr;
    // The last identifier handed out, as its 16 bytes; empty before the first.
    bool mHasLast = false;
    std::array<quint8, 16> mLast{};
};
