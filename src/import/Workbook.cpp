#include "Workbook.h"

#include "BiffRewriter.h"
#include "CompoundFile.h"
#include "DbError.h"
#include "TurkishText.h"

#include <QFile>
#include <QTemporaryFile>
#include <freexl.h>

namespace brelunda {

namespace {

constexpr qint64 MaxFileSize = 512LL * 1024 * 1024;

QByteArray workbookStream(const QByteArray& bytes) {
    const CompoundFile file(bytes);
    if (file.hasStream(QStringLiteral("EncryptionInfo")) ||
        file.hasStream(QStringLiteral("EncryptedPackage")))
        throw DbError(DbErrorCode::PasswordProtected, QStringLiteral("workbook is password-protected"));
    if (file.hasStream(QStringLiteral("Workbook")))
        return file.stream(QStringLiteral("Workbook"));
    if (file.hasStream(QStringLiteral("Book")))
        return file.stream(QStringLiteral("Book"));
    throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
}

// FreeXL reads only from a path and trusts the compound file it finds there, so it is handed a
// fresh compound file that holds nothing but the checked workbook stream.
const void* openWithFreeXL(const QByteArray& stream) {
    QTemporaryFile file;
    if (!file.open())
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("cannot write a temporary file"));
    const QByteArray compound = CompoundFile::withSingleStream(QStringLiteral("Workbook"), stream);
    if (file.write(compound) != compound.size() || !file.flush())
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("cannot write a temporary file"));
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(file.fileName()).constData(), &handle);
    if (rc == FREEXL_OK)
        return handle;
    if (handle)
        freexl_close(handle);
    if (rc == FREEXL_INSUFFICIENT_MEMORY)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook (FreeXL error %1)").arg(rc));
}

} // namespace

std::unique_ptr<Workbook> Workbook::open(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw DbError(DbErrorCode::FileMissing, QStringLiteral("no workbook %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot open %1").arg(path));
    if (file.size() > MaxFileSize)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    return fromBytes(file.readAll());
}

std::unique_ptr<Workbook> Workbook::fromBytes(const QByteArray& bytes) {
    CleanWorkbook clean = rewriteForFreeXL(workbookStream(bytes));
    if (!clean.hasSheet)
        throw DbError(DbErrorCode::TableMissing, QStringLiteral("workbook has no worksheet"));
    std::unique_ptr<Workbook> book(new Workbook);
    book->m_biff = clean.biffVersion;
    book->m_standInMark = clean.standInMark;
    book->m_standIns = std::move(clean.standIns);
    book->m_handle = openWithFreeXL(clean.stream);
    clean.stream.clear();

    unsigned short columns = 0;
    if (freexl_select_active_worksheet(book->m_handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(book->m_handle, &book->m_rows, &columns) != FREEXL_OK)
        throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook: no sheet"));
    book->m_columns = columns;
    book->m_textColumn.assign(columns, false);
    for (int c = 0; c < book->m_columns; ++c) {
        const WorkbookCell head = book->sheetCell(0, c);
        QString name = head.type == WorkbookCell::Type::Text ? head.text : QString();
        if (head.type == WorkbookCell::Type::Integer || head.type == WorkbookCell::Type::Double)
            name = QString::number(head.number, 'G', 15);
        else if (!head.isEmpty() && head.type != WorkbookCell::Type::Text)
            name = head.text;
        book->m_names.append(name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
        for (unsigned r = 1; r < book->m_rows && !book->m_textColumn[c]; ++r)
            book->m_textColumn[c] = book->sheetCell(r, c).type == WorkbookCell::Type::Text;
    }
    return book;
}

Workbook::~Workbook() {
    if (m_handle)
        freexl_close(m_handle);
}

QString Workbook::columnName(int column) const {
    if (column < 0 || column >= m_columns)
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
    return m_names[column];
}

int Workbook::columnPosition(const QString& name) const {
    for (int c = 0; c < m_columns; ++c)
        if (equalsIgnoringCase(m_names[c], name))
            return c;
    return -1;
}

bool Workbook::isTextColumn(int column) const {
    if (column < 0 || column >= m_columns)
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
    return m_textColumn[column];
}

WorkbookCell Workbook::cell(int record, int column) const {
    if (record < 0 || record >= recordCount())
        throw DbError(DbErrorCode::NoCurrentRow, QStringLiteral("no record %1").arg(record));
    if (column < 0 || column >= m_columns)
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
    return sheetCell(unsigned(record) + 1, column);
}

bool Workbook::recordIsEmpty(int record) const {
    for (int c = 0; c < m_columns; ++c)
        if (!cell(record, c).isEmpty())
            return false;
    return true;
}

WorkbookCell Workbook::sheetCell(unsigned row, int column) const {
    WorkbookCell out;
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &v) != FREEXL_OK)
        return out;
    switch (v.type) {
    case FREEXL_CELL_INT:
        out.type = WorkbookCell::Type::Integer;
        out.number = v.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        out.type = WorkbookCell::Type::Double;
        out.number = v.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        out.text = QString::fromUtf8(v.value.text_value);
        if (!m_standInMark.isNull() && out.text.startsWith(m_standInMark))
            out.text = m_standIns.value(out.text);
        if (!out.text.isEmpty())
            out.type = WorkbookCell::Type::Text;
        break;
    case FREEXL_CELL_DATE:
        out.type = WorkbookCell::Type::Date;
        out.text = QString::fromUtf8(v.value.text_value);
        break;
    case FREEXL_CELL_DATETIME:
        out.type = WorkbookCell::Type::DateTime;
        out.text = QString::fromUtf8(v.value.text_value);
        break;
    case FREEXL_CELL_TIME:
        out.type = WorkbookCell::Type::Time;
        out.text = QString::fromUtf8(v.value.text_value);
        break;
    default:
        break;
    }
    return out;
}

} // namespace brelunda
