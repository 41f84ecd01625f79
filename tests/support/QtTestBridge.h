#pragma once

// Qt's test macros report to Qt's own test runner, which these GoogleTest programs do not run:
// a failed QVERIFY or QCOMPARE (and so every QTRY_* wait that runs out) would print a line and
// let the test pass. Every test source gets this header first, so those macros fail the
// GoogleTest test and return, as they do in Qt's runner.
#include "EventWait.h"

#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement)                                                                                 \
    do {                                                                                                   \
        if (!static_cast<bool>(statement)) {                                                               \
            ADD_FAILURE() << "QVERIFY(" #statement ") failed";                                             \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                                                   \
    do {                                                                                                   \
        if (!static_cast<bool>(statement)) {                                                               \
            ADD_FAILURE() << "QVERIFY(" #statement ") failed: " << (description);                          \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                                         \
    do {                                                                                                   \
        if (!((actual) == (expected))) {                                                                   \
            ADD_FAILURE() << "QCOMPARE(" #actual ", " #expected ") failed";                                \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)

// Qt's QFAIL returns from the test function after telling Qt's runner, which is not listening: a
// QTRY_* wait that ran out would end the test early and let it pass.
#undef QFAIL
#define QFAIL(message)                                                                                     \
    do {                                                                                                   \
        ADD_FAILURE() << "QFAIL: " << (message);                                                           \
        return;                                                                                            \
    } while (false)

// Qt's QTRY_* waits, when their time runs out, wait again for twice as long before they fail, so a
// condition that came true only then passed unseen. Here they wait once, at least a minute (they
// return as soon as the condition holds), and fail when that runs out. They wait in the event loop
// for the next event, not in Qt's steps of 50 ms each ending in sleeps (see EventWait.h).
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                           \
    (void)EventWait::Until([&] { return static_cast<bool>(expr); }, qMax(int(timeout), 60000));
