/*
 * Hands a report copies of the rows it was built with, and can be told to fail at one index with a
 * ReportError.
 */
#pragma once

#include "RecordSource.h"
#include "ReportError.h"

#include <QString>
#include <vector>

// Records held in memory, for binding a report in tests; counts the rows read.
class VectorSource : public brelunda::RecordSource {
public:
    explicit VectorSource(std::vector<std::vector<QString>> rows) : m_rows(std::move(rows)) {}
    int count() const override { return static_cast<int>(m_rows.size()); }
    std::vector<QString> row(int index) override {
        // Counted before the failure check, so an unreadable row counts too.
        ++reads;
        if (index == failingRow)
            throw brelunda::ReportError(brelunda::ReportErrorCode::NoRecord,
                                        QStringLiteral("unreadable row"));
        return m_rows.at(index);
    }
    int reads = 0;
    // -1 matches no valid index: no row fails.
    int failingRow = -1;

private:
    std::vector<std::vector<QString>> m_rows;
};
