/*
 * Produces time-ordered version 7 UUIDs as text, in ascending order within the process. An
 * in-memory SQLite view builds each candidate from the current time and random bits; following
 * compares it with the last identifier issued and, when the time has not moved on, counts up from
 * that one instead. One generator, created at the first Get, holds the connection and the last
 * identifier, so the order spans all callers.
 */
#include "suite/base/TarveshUUID.h"

#include "platform/RuntimeException.h"

#include <sqlite3.h>

namespace {
// The millisecond time is split into its upper 32 and lower 16 bits: 0x0123456789ab prints as
// 01234567-89ab. Adding 0x7000 and 0x8000 sets the version digit 7 and the variant bits 10, which
// the remainders are too small to disturb. The last shift leaves 47 random bits, which fit in 12
// digits.
const char* const ViewStatement = "CREATE VIEW uuid7 AS\n"
                                  "WITH unixtime AS (\n"
                                  "SELECT CAST((STRFTIME('%s') * 1000) + ((STRFTIME('%f') * 1000) % 1000) AS "
                                  "INTEGER) AS time\n"
                                  ")\n"
                                  "SELECT PRINTF('%08x-%04x-%04x-%04x-%012x', \n"
                                  "(select time from unixtime) >> 16,\n"
                                  "(select time from unixtime) & 0xffff,\n"
                                  "ABS(RANDOM()) % 0x0fff + 0x7000,\n"
                                  "ABS(RANDOM()) % 0x3fff + 0x8000,\n"
                                  "ABS(RANDOM()) >> 16) AS next";

using Bytes = std::array<quint8, 16>;

bool parse(const QString& text, Bytes& out) {
    const QByteArray hex = text.toLatin1().replace('-', QByteArray());
    if (text.size() != 36 || hex.size() != 32)
        return false;
    const QByteArray raw = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so a short result means the text held
    // some.
    if (raw.size() != 16)
        return false;
    std::copy(raw.begin(), raw.end(), out.begin());
    return true;
}

QString format(const Bytes& bytes) {
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes.data()), 16).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

// Bytes 0 to 5: the time in milliseconds.
quint64 timeOf(const Bytes& bytes) {
    quint64 time = 0;
    for (int i = 0; i < 6; ++i)
        time = (time << 8) | bytes[i];
    return time;
}

// Adds one to the 74 bits after the time (12 bits after the version digit, 14 after the variant
// bits, then 48), keeping the version and variant bits. Gives false when they were all ones.
bool increment(Bytes& bytes) {
    // Bytes 10 to 15 form a big-endian counter; a byte that wraps to 0 carries into the one before
    // it, so 00 ff becomes 01 00.
    for (int i = 15; i >= 10; --i) {
        if (++bytes[i] != 0)
            return true;
    }
    // 14 bits under the variant bits.
    const int low14 = ((bytes[8] & 0x3F) << 8) | bytes[9];
    if (low14 != 0x3FFF) {
        const int next = low14 + 1;
        // Bytes 80 ff hold the value 0x00FF; the next value, 0x0100, is stored as 81 00.
        bytes[8] = quint8(0x80 | (next >> 8));
        bytes[9] = quint8(next & 0xFF);
        return true;
    }
    bytes[8] = 0x80;
    bytes[9] = 0;
    // 12 bits after the version digit.
    const int low12 = ((bytes[6] & 0x0F) << 8) | bytes[7];
    if (low12 != 0xFFF) {
        const int next = low12 + 1;
        bytes[6] = quint8(0x70 | (next >> 8));
        bytes[7] = quint8(next & 0xFF);
        return true;
    }
    bytes[6] = 0x70;
    bytes[7] = 0;
    return false;
}

void setTime(Bytes& bytes, quint64 time) {
    for (int i = 5; i >= 0; --i) {
        bytes[i] = quint8(time & 0xFF);
        time >>= 8;
    }
}
} // namespace

TarveshUUID::TarveshUUID() {
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        // SQLite may hand back a connection even when opening fails. It is closed here because the
        // destructor does not run for a constructor that throws.
        sqlite3_close(db);
        db = nullptr;
        throw DatabaseException(message);
    }
    char* error = nullptr;
    if (sqlite3_exec(db, ViewStatement, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        db = nullptr;
        throw DatabaseException(message);
    }
}

TarveshUUID::~TarveshUUID() {
    sqlite3_close(db);
}

std::unique_ptr<TarveshUUID>& TarveshUUID::instance() {
    static std::unique_ptr<TarveshUUID> generator;
    return generator;
}

QString TarveshUUID::Get() {
    auto& generator = instance();
    // If construction throws, the pointer stays empty and the next Get tries again.
    if (!generator)
        generator.reset(new TarveshUUID());
    return generator->getNext();
}

QString TarveshUUID::getNext() {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT next FROM uuid7;", -1, &statement, nullptr) != SQLITE_OK)
        throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(db)));
    QString text;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        // Copied before sqlite3_finalize, which invalidates the column's text.
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    } else {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        throw DatabaseException(message.isEmpty() ? QStringLiteral("The view gave no row") : message);
    }
    sqlite3_finalize(statement);
    return following(text);
}

QString TarveshUUID::following(const QString& candidate) {
    Bytes next{};
    if (!parse(candidate, next))
        throw DatabaseException(QStringLiteral("The view gave a malformed identifier: ") + candidate);
    // If the last identifier has time 1000 and the candidate 998, the result keeps 1000 with its
    // lower bits raised by one. Fixed-width hex makes the text order match this numeric order.
    if (mHasLast && timeOf(next) <= timeOf(mLast)) {
        // Same millisecond, or the clock went back: count on from the last identifier, and step
        // into the next millisecond in the (practically unreachable) case of running out of bits.
        next = mLast;
        if (!increment(next))
            setTime(next, timeOf(mLast) + 1);
    }
    mLast = next;
    mHasLast = true;
    return format(next);
}
