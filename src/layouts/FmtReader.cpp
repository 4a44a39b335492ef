#include "FmtReader.h"

#include "Attempt.h"
#include "Numbers.h"
#include "TurkishText.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>

namespace brelunda {
namespace {

constexpr int HeaderFields = 4;
constexpr int WindowFields = 7;
constexpr qint64 SkipChunk = 65536;

// One line without its end. A line longer than MaxLineBytes is cut there and the rest of it
// skipped, so a file without line ends costs one pass and bounded memory. False at the end.
bool readLine(QIODevice& device, QByteArray& line) {
    line.resize(FmtReader::MaxLineBytes + 1);
    const qint64 n = device.readLine(line.data(), FmtReader::MaxLineBytes + 1);
    if (n <= 0) {
        line.clear();
        return false;
    }
    line.resize(n);
    if (line.endsWith('\n')) {
        line.chop(1);
    } else if (n == FmtReader::MaxLineBytes) {
        QByteArray rest(SkipChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 m = device.readLine(rest.data(), SkipChunk);
            if (m <= 0 || rest[m - 1] == '\n')
                break;
        }
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

// Fields are closed by "="; a field without its "=" and every later one keep their old value.
template <size_t N> void splitFields(QStringView rest, std::array<QString, N>& fields, int count) {
    for (int i = 0; i < count; ++i) {
        const qsizetype end = rest.indexOf(u'=');
        if (end < 0)
            return;
        fields[i] = rest.left(end).toString();
        rest = rest.mid(end + 1);
    }
}

// A value that does not fit 16 bits leaves the item as it was.
void assignNumber(Int16Item& item, const QString& field) {
    attempt([&] { item = leadingNumber(field); });
}

} // namespace

void FmtReader::resetWindows(RunState& state) {
    for (int k = 0; k <= MaxWindows; ++k) {
        state.WindowFirstRow[k] = 0;
        state.WindowLastRow[k] = 0;
        state.WindowFirstColumn[k] = 0;
        state.WindowLastColumn[k] = 0;
        state.WindowType[k] = QStringLiteral("0");
    }
}

void FmtReader::readFile(const QString& path, RunState& state, FmtFileState& file) {
    QFile f(path);
    // Devices and pipes are never regular files: reading one could block or never end.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        resetWindows(state);
        file.WindowCount = 0;
        file.TimingRowCount = 0;
        state.FmtHeaderFlag.clear();
        return;
    }
    read(f, state, file);
}

void FmtReader::read(QIODevice& device, RunState& state, FmtFileState& file) {
    resetWindows(state);
    file.WindowCount = 0;

    QStringDecoder decode("windows-1254");
    QByteArray bytes;
    readLine(device, bytes);
    std::array<QString, WindowFields> fields;
    splitFields(QString(decode(bytes)), fields, HeaderFields);
    assignNumber(file.TimingRowCount, fields[0]);
    state.FmtHeaderFlag = fields[3];

    int k = 0;
    while (k < MaxWindows && readLine(device, bytes)) {
        if (bytes.isEmpty())
            break;
        ++k;
        splitFields(QString(decode(bytes)), fields, WindowFields);
        QString firstRow = fields[0];
        if (firstRow.startsWith(u'/'))
            firstRow.remove(0, 1);
        assignNumber(state.WindowFirstRow[k], firstRow);
        assignNumber(state.WindowLastRow[k], fields[1]);
        assignNumber(state.WindowFirstColumn[k], fields[2]);
        assignNumber(state.WindowLastColumn[k], fields[3]);
        const QString type = turkishUpper(fields[5].left(1));
        state.WindowType[k] = type;
        state.WindowCharset[k] = fields[6];
        // The length is the number of characters the window holds: one per column of a "D"
        // window, one per row of a "Y" window. Counted from the stored rows and columns, so it
        // always agrees with the window that is drawn and placed.
        if (type == u"D")
            state.WindowLength[k] =
                QString::number(state.WindowLastColumn[k] - state.WindowFirstColumn[k] + 1);
        else if (type == u"Y")
            state.WindowLength[k] = QString::number(state.WindowLastRow[k] - state.WindowFirstRow[k] + 1);
        else if (type == u"K")
            state.WindowLength[k] = QStringLiteral("1");
    }
    // Lines after window 500 change nothing, so reading ends there.
    file.WindowCount = k;
}

} // namespace brelunda
