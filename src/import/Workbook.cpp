#include "Workbook.h"

#include "BiffRewriter.h"
#include "CompoundFile.h"
#include "DbError.h"
#include "TurkishText.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <freexl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelunda {

namespace {

constexpr qint64 MaxFileSize = 512LL * 1024 * 1024;

QByteArray workbookStream(QByteArray bytes) {
    const CompoundFile file(std::move(bytes));
    if (file.hasStream(QStringLiteral("EncryptionInfo")) ||
        file.hasStream(QStringLiteral("EncryptedPackage")))
        throw DbError(DbErrorCode::PasswordProtected, QStringLiteral("workbook is password-protected"));
    if (file.hasStream(QStringLiteral("Workbook")))
        return file.stream(QStringLiteral("Workbook"));
    if (file.hasStream(QStringLiteral("Book")))
        return file.stream(QStringLiteral("Book"));
    throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
}

const void* freexlOpen(const QString& path) {
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc == FREEXL_OK)
        return handle;
    if (handle)
        freexl_close(handle);
    if (rc == FREEXL_INSUFFICIENT_MEMORY)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook (FreeXL error %1)").arg(rc));
}

// FreeXL reads only from a path and trusts the compound file it finds there, so it is handed a
// fresh compound file that holds nothing but the checked workbook stream: in memory where the
// system allows (a memory file named through /proc), else in a temporary file.
const void* openWithFreeXL(QByteArray& stream) {
    const int fd = memfd_create("brelunda-workbook", MFD_CLOEXEC);
    if (fd >= 0) {
        QFile memory;
        if (memory.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
            CompoundFile::writeSingleStream(memory, QStringLiteral("Workbook"), stream) && memory.flush()) {
            stream.clear();
            return freexlOpen(QStringLiteral("/proc/self/fd/%1").arg(fd));
        }
    }
    QTemporaryFile file;
    if (!file.open() || !CompoundFile::writeSingleStream(file, QStringLiteral("Workbook"), stream) ||
        !file.flush())
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("cannot write a temporary file"));
    stream.clear();
    return freexlOpen(file.fileName());
}

// The whole of a regular file. Anything else (a FIFO, a device, a folder, a symlink to one) is
// refused before it is opened, and the opened descriptor is checked again, so nothing can block
// or read without end.
QByteArray regularFileBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw DbError(DbErrorCode::FileMissing, QStringLiteral("no workbook %1").arg(path));
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot open %1").arg(path));
    }
    if (!S_ISREG(st.st_mode))
        throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("%1 is not a regular file").arg(path));
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DbError(DbErrorCode::OpenFailed, QStringLiteral("cannot open %1").arg(path));
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("%1 is not a regular file").arg(path));
    if (st.st_size > MaxFileSize)
        throw DbError(DbErrorCode::EngineFailed, QStringLiteral("workbook too large"));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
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

} // namespace

std::unique_ptr<Workbook> Workbook::open(const QString& path) {
    return fromBytes(regularFileBytes(path));
}

std::unique_ptr<Workbook> Workbook::fromBytes(QByteArray bytes) {
    CleanWorkbook clean = rewriteForFreeXL(workbookStream(std::move(bytes)));
    if (!clean.hasSheet)
        throw DbError(DbErrorCode::TableMissing, QStringLiteral("workbook has no worksheet"));
    std::unique_ptr<Workbook> book(new Workbook);
    book->m_biff = clean.biffVersion;
    book->m_standInMark = clean.standInMark;
    book->m_standIns = std::move(clean.standIns);
    for (auto it = book->m_standIns.cbegin(); it != book->m_standIns.cend(); ++it)
        if (it.value().isEmpty())
            book->m_emptyStandIns.insert(it.key().toUtf8());
    book->m_handle = openWithFreeXL(clean.stream);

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
            book->m_textColumn[c] = book->typeAt(r, c) == WorkbookCell::Type::Text;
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
    if (record < 0 || record >= recordCount())
        throw DbError(DbErrorCode::NoCurrentRow, QStringLiteral("no record %1").arg(record));
    for (int c = 0; c < m_columns; ++c)
        if (typeAt(unsigned(record) + 1, c) != WorkbookCell::Type::Empty)
            return false;
    return true;
}

WorkbookCell::Type Workbook::typeAt(unsigned row, int column) const {
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &v) != FREEXL_OK)
        return WorkbookCell::Type::Empty;
    switch (v.type) {
    case FREEXL_CELL_INT:
        return WorkbookCell::Type::Integer;
    case FREEXL_CELL_DOUBLE:
        return WorkbookCell::Type::Double;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const char* text = v.value.text_value;
        if (!text || !*text)
            return WorkbookCell::Type::Empty;
        if (!m_emptyStandIns.isEmpty() &&
            m_emptyStandIns.contains(QByteArray::fromRawData(text, qstrlen(text))))
            return WorkbookCell::Type::Empty;
        return WorkbookCell::Type::Text;
    }
    case FREEXL_CELL_DATE:
        return WorkbookCell::Type::Date;
    case FREEXL_CELL_DATETIME:
        return WorkbookCell::Type::DateTime;
    case FREEXL_CELL_TIME:
        return WorkbookCell::Type::Time;
    default:
        return WorkbookCell::Type::Empty;
    }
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
