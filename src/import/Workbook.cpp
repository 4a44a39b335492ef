/*
 * Opens an .xls workbook and serves one worksheet as a table: sheet row 0 names the columns, and
 * record r is sheet row r + 1. open() reads the file and hands its bytes to fromBytes(), which
 * unpacks the compound file, parses the workbook stream, takes over the parsed cells and derives
 * column names and text columns from them. The cell readers then check record and column and look
 * the cell up in m_cells. Failures are thrown as DbError with a code for the cause.
 */
#include "Workbook.h"

#include "BiffParser.h"
#include "CompoundFile.h"
#include "DbError.h"
#include "TurkishText.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelunda {

namespace {

constexpr qint64 MaxFileSize = 512LL * 1024 * 1024;

ParsedWorkbook parseWorkbookFile(QByteArray bytes) {
    const CompoundFile file(std::move(bytes));
    // Asked first, so that an encrypted workbook is told apart from a file that is no workbook.
    if (file.hasStream(QStringLiteral("EncryptionInfo")) ||
        file.hasStream(QStringLiteral("EncryptedPackage")))
        throw DbError(DbErrorCode::PasswordProtected, QStringLiteral("workbook is password-protected"));
    // The stream's view points into `file` or `copy`, so both must live until parsing is done.
    QByteArray copy;
    if (file.hasStream(QStringLiteral("Workbook")))
        return parseWorkbookStream(file.stream(QStringLiteral("Workbook"), copy));
    if (file.hasStream(QStringLiteral("Book")))
        return parseWorkbookStream(file.stream(QStringLiteral("Book"), copy));
    throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
}

// The whole of a regular file. Anything else (a FIFO, a device, a folder, a symlink to one) is
// refused before it is opened, and the opened descriptor is checked again, so nothing can block
// or read without end.
QByteArray regularFileBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // A missing file, or a path that leads through something that is no folder; other causes,
        // such as a folder without access, are OpenFailed.
        if (errno == ENOENT || errno == ENOTDIR)
            throw DbError(DbErrorCode::FileMissing, QStringLiteral("no workbook %1").arg(path));
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot open %1").arg(path));
    }
    if (!S_ISREG(st.st_mode))
        throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("%1 is not a regular file").arg(path));
    // The path may have come to name something else since stat(): with O_NONBLOCK, opening a FIFO
    // returns at once instead of waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot open %1").arg(path));
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    // Refills `st` from the opened descriptor, so the size used below belongs to the file being
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("%1 is not a regular file").arg(path));
    if (st.st_size > MaxFileSize)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // read() may return less than asked for, so it is repeated from `done`. A file that shrank
    // meanwhile ends the loop early, and truncate() drops the unfilled tail; bytes added after
    // fstat() are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot read %1").arg(path));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// A header cell that is no text names its column as its value reads: a number in up to 15
// digits, a date as "2026-12-27", a date with time as "2026-12-27 10:30:00", a time as "10:30:00".
QString headerName(const WorkbookCell& head) {
    using T = WorkbookCell::Type;
    const SerialDate& d = head.date;
    const auto day = [&] {
        return QStringLiteral("%1-%2-%3")
            .arg(d.year, 4, 10, QLatin1Char('0'))
            .arg(d.month, 2, 10, QLatin1Char('0'))
            .arg(d.day, 2, 10, QLatin1Char('0'));
    };
    const auto time = [&] {
        return QStringLiteral("%1:%2:%3")
            .arg(d.hour, 2, 10, QLatin1Char('0'))
            .arg(d.minute, 2, 10, QLatin1Char('0'))
            .arg(d.second, 2, 10, QLatin1Char('0'));
    };
    switch (head.type) {
    case T::Empty:
        return QString();
    case T::Integer:
    case T::Double:
        return QString::number(head.number, 'G', 15);
    case T::Text:
        return head.text;
    case T::Date:
        return day();
    case T::DateTime:
        return day() + u' ' + time();
    case T::Time:
        return time();
    }
    return QString();
}

} // namespace

std::unique_ptr<Workbook> Workbook::open(const QString& path) {
    return fromBytes(regularFileBytes(path));
}

std::unique_ptr<Workbook> Workbook::fromBytes(QByteArray bytes) {
    // Repeated here for bytes that did not come through open().
    if (bytes.size() > MaxFileSize)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    ParsedWorkbook parsed = parseWorkbookFile(std::move(bytes));
    if (!parsed.hasSheet)
        throw DbError(DbErrorCode::TableMissing, QStringLiteral("workbook has no worksheet"));
    std::unique_ptr<Workbook> book(new Workbook);
    book->m_biff = parsed.biffVersion;
    // The date system and the cells must be in place before the header row is read:
    // readSheetCell() looks into m_cells and converts serials by m_dates1904.
    book->m_dates1904 = parsed.dates1904;
    book->m_cells = std::move(parsed.cells);

    const int columns = book->m_cells.columnCount();
    for (int c = 0; c < columns; ++c) {
        WorkbookCell head;
        if (book->m_cells.rowCount() > 0)
            book->readSheetCell(0, c, head);
        const QString name = headerName(head);
        // Made-up names count from 1: a blank header in column 0 becomes "F1".
        book->m_names.append(name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    book->m_textColumn.assign(size_t(columns), false);
    // One text below the header marks the whole column, even among numbers; cellText() then keeps
    // the column's texts untrimmed.
    for (const SheetCell& c : book->m_cells.cells())
        if (c.row > 0 && c.type == WorkbookCell::Type::Text)
            book->m_textColumn[c.column] = true;
    return book;
}

QString Workbook::columnName(int column) const {
    if (column < 0 || column >= columnCount())
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
    return m_names[column];
}

// The leftmost of several equal names wins. An unknown name gives -1, on which the import leaves
// out the photo or barcode.
int Workbook::columnPosition(const QString& name) const {
    for (int c = 0; c < columnCount(); ++c)
        if (equalsIgnoringCase(m_names[c], name))
            return c;
    return -1;
}

bool Workbook::isTextColumn(int column) const {
    if (column < 0 || column >= columnCount())
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
    return m_textColumn[size_t(column)];
}

// Must run before readSheetCell(), which checks neither row nor column itself.
void Workbook::checkCell(int record, int column) const {
    if (record < 0 || record >= recordCount())
        throw DbError(DbErrorCode::NoCurrentRow, QStringLiteral("no record %1").arg(record));
    if (column < 0 || column >= columnCount())
        throw DbError(DbErrorCode::FieldMissing, QStringLiteral("no column %1").arg(column));
}

WorkbookCell Workbook::cell(int record, int column) const {
    checkCell(record, column);
    WorkbookCell out;
    readSheetCell(record + 1, column, out);
    return out;
}

// Fills the caller's cell instead of a new one, so that a cell reused row after row can keep its
// text buffer.
void Workbook::readCell(int record, int column, WorkbookCell& into) const {
    checkCell(record, column);
    readSheetCell(record + 1, column, into);
}

bool Workbook::recordIsEmpty(int record) const {
    if (record < 0 || record >= recordCount())
        throw DbError(DbErrorCode::NoCurrentRow, QStringLiteral("no record %1").arg(record));
    return m_cells.rowIsEmpty(record + 1);
}

void Workbook::readSheetCell(int row, int column, WorkbookCell& into) const {
    const SheetCell* c = m_cells.find(row, column);
    // Type, number and date are set afresh whatever the cell holds, so nothing of the previous one
    // shows through.
    into.type = c ? c->type : WorkbookCell::Type::Empty;
    into.number = 0;
    into.date = SerialDate();
    if (!c || c->type != WorkbookCell::Type::Text) {
        into.text = QString();
        if (!c)
            return;
        into.number = c->number;
        if (c->type != WorkbookCell::Type::Integer && c->type != WorkbookCell::Type::Double)
            into.date = *serialDate(c->number, m_dates1904);
        return;
    }
    const QStringView text = m_cells.text(c->text);
    // Writing in place needs a buffer that no other QString shares; resizing a shared one would
    // first copy its old characters, so a new string is made instead.
    if (text.isEmpty() || !into.text.isDetached()) {
        into.text = text.toString();
        return;
    }
    into.text.resize(text.size());
    std::copy(text.begin(), text.end(), into.text.begin());
}

} // namespace brelunda
