// Imports a generated 10,000-row, 31-column workbook into AnaKod, and beside it a baseline that
// reads every cell with FreeXL and inserts the rows with raw SQLite in one transaction. Each
// side runs in a child process of its own, so its peak memory is its own. Prints the fastest of
// a few rounds (the least disturbed on a shared machine) and the ratios.
#include "AnaKodTable.h"
#include "BiffBuilder.h"
#include "StudentImport.h"
#include "TableLayouts.h"
#include "Workbook.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <freexl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelunda;

namespace {

constexpr int Rows = 10000;
constexpr int Columns = 31;

void makeWorkbook(const QString& path) {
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

double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("ogrenciler.xls"));
    makeWorkbook(workbook);
    const double fileKb = QFileInfo(workbook).size() / 1024.0;

    const Measure idle = inChild([] {});
    std::vector<double> ours, raw;
    long oursPeak = 0, rawPeak = 0;
    for (int round = 0; round < 7; ++round) {
        const QString a = dir.filePath(QStringLiteral("a%1.mdb").arg(round));
        const QString b = dir.filePath(QStringLiteral("b%1.mdb").arg(round));
        const Measure m1 = inChild([&] { importWithBrelunda(workbook, a); });
        const Measure m2 = inChild([&] { importWithRawLibraries(workbook, b); });
        ours.push_back(m1.ms);
        raw.push_back(m2.ms);
        oursPeak = std::max(oursPeak, m1.peakKb);
        rawPeak = std::max(rawPeak, m2.peakKb);
    }
    const double o = fastest(ours), r = fastest(raw);
    std::printf("workbook: %d rows x %d columns, %.0f KiB\n", Rows, Columns, fileKb);
    std::printf("import into AnaKod:          %8.1f ms   peak memory +%6.1f MiB\n", o,
                (oursPeak - idle.peakKb) / 1024.0);
    std::printf("baseline FreeXL + raw SQLite: %7.1f ms   peak memory +%6.1f MiB\n", r,
                (rawPeak - idle.peakKb) / 1024.0);
    std::printf("time ratio %.2f (target 1.20); peak memory %.1f x the workbook's size\n", o / r,
                (oursPeak - idle.peakKb) / fileKb);
    return 0;
}
