#pragma once

#include "DbError.h"

#include <QtTest>

namespace brelunda {

// The code of the DbError that `step` throws; a step that throws none fails the test.
template <typename Step> DbErrorCode failureOf(Step&& step) {
    try {
        step();
    } catch (const DbError& error) {
        return error.code();
    }
    QTest::qFail("no DbError thrown", __FILE__, __LINE__);
    return DbErrorCode::EngineFailed;
}

} // namespace brelunda
