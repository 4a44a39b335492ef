#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brelunda {

// Writes small BIFF8 (or BIFF5) workbooks with one worksheet for tests and benchmarks: cells of
// every kind, shared strings split over CONTINUE records as Excel splits them, and any extra
// record a test needs. XF 15 is the plain cell format; XF 16 is a date, 17 a date with time, 18 a
// time of day (built-in formats 14, 22, 21); numberFormat() adds a custom one. BIFF5 text is
// written in the Windows code page named by setCodepage() (1254 unless told).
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
    // The CODEPAGE record's value (BIFF8 always says 1200); 0 writes no CODEPAGE record.
    void setCodepage(int codepage) { m_codepage = codepage; }
    void use1904Dates() { m_dates1904 = true; }
    // A cell format showing numbers by the custom number format `code`; returns its XF index.
    int numberFormat(const QString& code);

    QByteArray stream() const;
    QByteArray file() const; // the stream as "Workbook" (BIFF8) or "Book" (BIFF5) in a compound file
    bool save(const QString& path) const;

private:
    static void record(QByteArray& out, quint16 type, const QByteArray& payload);
    QByteArray cellHead(int row, int col, int xf) const;
    QByteArray sst() const;

    int m_biff;
    int m_codepage = 1254;
    bool m_dates1904 = false;
    QStringList m_formats;
    QStringList m_strings;
    QByteArray m_globalsExtra;
    QByteArray m_cells;
};

} // namespace brelunda
