#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brelunda {

// Writes small BIFF8 (or BIFF5) workbooks with one worksheet for tests and benchmarks: cells of
// every kind, shared strings split over CONTINUE records as Excel splits them, and any extra
// record a test needs. XF 15 is the plain cell format; XF 16 is a date, 17 a date with time.
class BiffBuilder {
public:
    explicit BiffBuilder(int biff = 8);

    void number(int row, int col, double value, int xf = 15);
    void text(int row, int col, const QString& value);
    void boolean(int row, int col, bool value);
    void error(int row, int col, quint8 code);
    void formulaNumber(int row, int col, double value);
    void formulaText(int row, int col, const QString& value);
    void formulaNoResult(int row, int col);
    void globalsRecord(quint16 type, const QByteArray& payload);
    void sheetRecord(quint16 type, const QByteArray& payload);
    void omitCodepage() { m_codepage = false; }

    QByteArray stream() const;
    QByteArray file() const; // the stream as "Workbook" (BIFF8) or "Book" (BIFF5) in a compound file
    bool save(const QString& path) const;

private:
    static void record(QByteArray& out, quint16 type, const QByteArray& payload);
    QByteArray cellHead(int row, int col, int xf) const;
    QByteArray sst() const;

    int m_biff;
    bool m_codepage = true;
    QStringList m_strings;
    QByteArray m_globalsExtra;
    QByteArray m_cells;
};

} // namespace brelunda
