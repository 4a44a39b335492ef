#pragma once

#include <QString>
#include <QtTest>

namespace brelunda::plainuser {

// Whether file modes bind this process: they do not bind the super-user, which CI runs as.
bool boundByFileModes();

// Runs the current test function, with its current data row, once more as the unprivileged user
// "nobody": from a copy of this executable in a folder of that user's own, which so becomes the
// copy's program folder. Returns whether that run passed without skipping; `output` gets what it
// printed.
bool rerunCurrentTest(QString* output);

} // namespace brelunda::plainuser

// First statement of a test whose case needs file modes to bind: run by the super-user, the test
// runs again as a plain user and reports that run's outcome.
#define BRELUNDA_RUN_AS_PLAIN_USER()                                                                         \
    do {                                                                                                     \
        if (!brelunda::plainuser::boundByFileModes()) {                                                      \
            QString plainUserOutput;                                                                         \
            QVERIFY2(brelunda::plainuser::rerunCurrentTest(&plainUserOutput), qPrintable(plainUserOutput));  \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
