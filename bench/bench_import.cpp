// The import's speed and the workbook layer's memory, each measured in child processes of their
// own so that every figure is that run's alone.
//
// Time (the fastest of a few rounds, the least disturbed on a shared machine):
//   - importing a 10,000-row, 31-column class list into AnaKod against a baseline that reads every
//     cell with FreeXL and inserts the rows with raw SQLite in one transaction (target: at most
//     1.0 x), on the list made here and on one of short texts made by python3-xlwt;
//   - the list with a date column against the same list whose column holds the same numbers
//     without a date format (target: at most 1.1 x).
// Memory: the peak of opening each workbook (fixtures, large lists, hostile files) against its size.
#include "AnaKodTable.h"
#include "BiffBuilder.h"
#include "CompoundBomb.h"
#include "DbError.h"
#include "StudentImport.h"
#include "TableLayouts.h"
#include "Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <freexl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelunda;

namespace {

constexpr int Rows = 10000;
constexpr int Columns = 31;
constexpr int Rounds = 11;

// The generated class list; `dateColumn` >= 0 puts serial numbers of 2026-2028 into column 2,
// shown as dates when `dateColumn` is a date format (16) or as plain numbers (15).
void makeWorkbook(const QString& path, int dateColumn = -1) {
    BiffBuilder b;
    for (int c = 0; c < Columns; ++c)
        b.text(0, c, QStringLiteral("Sütun %1").arg(c + 1));
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            switch (c % 4) {
            case 0:
                b.number(r, c, 10000000000.0 + r * 31 + c);
                break;
            case 1:
                b.text(r, c, QStringLiteral("Öğrenci %1 Şahin").arg(r));
                break;
            case 2:
                if (c == 2 && dateColumn >= 0)
                    b.number(r, c, 46000 + r % 1000, dateColumn);
                else
                    b.number(r, c, (r % 100) / 4.0);
                break;
            default:
                b.text(r, c, QStringLiteral("%1").arg(r % 1000, 4, 10, QLatin1Char('0')));
            }
        }
    }
    b.save(path);
}

void importWithBrelunda(const QString& workbook, const QString& database) {
    auto db = Database::create(database);
    auto state = std::make_unique<RunState>();
    ImportChoices choices;
    for (int k = 0; k < Columns; ++k)
        choices.mapping[k].target = FieldKindList()[k];
    const StudentImport import(choices, *state);
    StudentImport::inOneTransaction(*db, [&] {
        auto students = RebuildAnaKodTable(*db);
        import.run(*Workbook::open(workbook), *students);
    });
}

void importWithRawLibraries(const QString& workbook, const QString& database) {
    const void* xls = nullptr;
    if (freexl_open(QFile::encodeName(workbook).constData(), &xls) != FREEXL_OK)
        std::abort();
    unsigned rows = 0;
    unsigned short cols = 0;
    freexl_select_active_worksheet(xls, 0);
    freexl_worksheet_dimensions(xls, &rows, &cols);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(database).constData(), &db);
    QString create = QStringLiteral("CREATE TABLE AnaKod (");
    QString insert = QStringLiteral("INSERT INTO AnaKod VALUES (");
    const auto layout = anaKodLayout();
    for (size_t i = 0; i < layout.size(); ++i) {
        create += QStringLiteral("%1\"%2\" TEXT(%3)").arg(i ? ", " : "", layout[i].name).arg(layout[i].size);
        insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    sqlite3_exec(db, (create + ")").toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (insert + ")").toUtf8().constData(), -1, &st, nullptr);
    char buf[64];
    for (unsigned r = 1; r < rows; ++r) {
        for (int i = 1; i <= int(layout.size()); ++i)
            sqlite3_bind_text(st, i, " ", 1, SQLITE_STATIC);
        for (unsigned short c = 0; c < cols && c < layout.size(); ++c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(xls, r, c, &v);
            if (v.type == FREEXL_CELL_INT) {
                snprintf(buf, sizeof buf, "%d", v.value.int_value);
                sqlite3_bind_text(st, c + 1, buf, -1, SQLITE_TRANSIENT);
            } else if (v.type == FREEXL_CELL_DOUBLE) {
                snprintf(buf, sizeof buf, "%.15g", v.value.double_value);
                sqlite3_bind_text(st, c + 1, buf, -1, SQLITE_TRANSIENT);
            } else if (v.type != FREEXL_CELL_NULL) {
                sqlite3_bind_text(st, c + 1, v.value.text_value, -1, SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    freexl_close(xls);
}

struct Measure {
    double ms = 0;
    long peakKb = 0;
};

// Runs `work` in a child process; its time comes back through a pipe, its peak memory from wait4.
template <typename Work> Measure inChild(Work work) {
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer t;
        t.start();
        work();
        const double ms = t.nsecsElapsed() / 1e6;
        if (write(fds[1], &ms, sizeof ms) != sizeof ms)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Measure m;
    if (read(fds[0], &m.ms, sizeof m.ms) != sizeof m.ms)
        std::abort();
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.peakKb = usage.ru_maxrss;
    return m;
}

using Import = void (*)(const QString& workbook, const QString& database);

// The fastest of `Rounds` runs of each of two imports, taking turns so that both meet the same
// load on a shared machine.
std::pair<double, double> fastestOfEach(const QTemporaryDir& dir, Import a, const QString& workbookA,
                                        Import b, const QString& workbookB) {
    double bestA = 1e300, bestB = 1e300;
    const QString db = dir.filePath(QStringLiteral("round.mdb"));
    for (int round = 0; round < Rounds; ++round) {
        QFile::remove(db);
        bestA = std::min(bestA, inChild([&] { a(workbookA, db); }).ms);
        QFile::remove(db);
        bestB = std::min(bestB, inChild([&] { b(workbookB, db); }).ms);
    }
    return {bestA, bestB};
}

void compareWithBaseline(const QTemporaryDir& dir, const char* label, const QString& workbook) {
    const auto [ours, raw] =
        fastestOfEach(dir, importWithBrelunda, workbook, importWithRawLibraries, workbook);
    std::printf("%-34s %7.1f ms   FreeXL + raw SQLite %7.1f ms   ratio %.2f (target 1.00)\n", label, ours,
                raw, ours / raw);
}

// A figure of /proc/self/status in KiB: "VmRSS" (resident now) or "VmHWM" (the peak so far,
// which a new program image starts afresh).
long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::abort();
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key)) + 1).trimmed().split(' ').value(0).toLong();
    std::abort();
}

// How far opening `path` raises the peak memory of a fresh run of this program (see main) above
// what it held just before, so that nothing of this process's own heap is counted.
long openPeakKb(const QString& path) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        std::abort();
    return child.readAllStandardOutput().trimmed().toLong();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--open") {
        const long before = statusKb("VmRSS:");
        try {
            Workbook::open(QFile::decodeName(argv[2]));
        } catch (const DbError&) {
        }
        std::printf("%ld\n", statusKb("VmHWM:") - before);
        return 0;
    }
    QTemporaryDir dir;
    const QString generated = dir.filePath(QStringLiteral("ogrenciler.xls"));
    const QString shortTexts = dir.filePath(QStringLiteral("kisa_metinler.xls"));
    const QString dated = dir.filePath(QStringLiteral("tarihli.xls"));
    const QString undated = dir.filePath(QStringLiteral("tarihsiz.xls"));
    makeWorkbook(generated);
    makeWorkbook(dated, 16);
    makeWorkbook(undated, 15);
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(BENCH_DIR "/make_short_texts.py"), shortTexts}) != 0)
        std::abort();

    std::printf("Import of %d rows x %d columns into AnaKod\n", Rows, Columns);
    compareWithBaseline(dir, "generated list", generated);
    compareWithBaseline(dir, "short texts (python3-xlwt)", shortTexts);
    const auto [withDates, withoutDates] =
        fastestOfEach(dir, importWithBrelunda, dated, importWithBrelunda, undated);
    std::printf("%-34s %7.1f ms   without dates       %7.1f ms   ratio %.2f (target 1.10)\n",
                "generated list with a date column", withDates, withoutDates, withDates / withoutDates);

    // The layer's peak memory: each input opened alone, less what an idle child holds.
    std::vector<std::pair<QString, QString>> inputs;
    for (const QString& name : QDir(QStringLiteral(TEST_DATA_DIR)).entryList({QStringLiteral("*.xls")}))
        inputs.emplace_back(name, QStringLiteral(TEST_DATA_DIR "/") + name);
    inputs.emplace_back(QStringLiteral("ornek_sinif.xls"), QStringLiteral(RESOURCES_DIR "/ornek_sinif.xls"));
    inputs.emplace_back(QStringLiteral("generated list"), generated);
    inputs.emplace_back(QStringLiteral("short texts (python3-xlwt)"), shortTexts);
    BiffBuilder tall;
    tall.text(0, 0, QStringLiteral("Numara"));
    for (int r = 1; r < 65536; ++r)
        tall.number(r, 0, r);
    inputs.emplace_back(QStringLiteral("65,536 rows of one number"),
                        dir.filePath(QStringLiteral("tall.xls")));
    tall.save(inputs.back().second);
    BiffBuilder corner;
    corner.text(0, 0, QStringLiteral("TC"));
    corner.number(65535, 255, 1);
    inputs.emplace_back(QStringLiteral("one cell at row 65536, column 256"),
                        dir.filePath(QStringLiteral("corner.xls")));
    corner.save(inputs.back().second);
    for (int mib : {1, 4}) {
        inputs.emplace_back(QStringLiteral("looping directory, %1 MiB").arg(mib),
                            dir.filePath(QStringLiteral("bomb%1.xls").arg(mib)));
        writeFile(inputs.back().second, compoundBomb(qint64(mib) << 20));
    }

    std::printf("\nWorkbook layer: peak memory of opening a workbook, beyond what the process held before\n");
    for (const auto& [label, path] : inputs) {
        const double fileKb = QFileInfo(path).size() / 1024.0;
        const double peakKb = double(openPeakKb(path));
        std::printf("%-36s %9.0f KiB   peak +%9.0f KiB   %6.1f x the file\n", qPrintable(label), fileKb,
                    peakKb, peakKb / fileKb);
    }
    return 0;
}
