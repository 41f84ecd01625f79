#pragma once

// Qt's test macros report to Qt's own test runner, which these GoogleTest programs do not run:
// a failed QVERIFY or QCOMPARE (and so every QTRY_* wait that runs out) would print a line and
// let the test pass. Every test source gets this header first, so those macros fail the
// GoogleTest test and return, as they do in Qt's runner.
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
