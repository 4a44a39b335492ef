// Writes the database delivered with the program: Kod_001 and Sabit, each with the index
// "Sec_Kod" on Sec_Kod, and no rows. Usage: make_delivered_db <output file>

#include "Database.h"
#include "TableLayouts.h"

#include <QFile>
#include <cstdio>

using namespace brelunda;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_delivered_db <output file>\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    // Written beside the target and moved over it, so an interrupted build leaves no half file.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    try {
        {
            std::shared_ptr<Database> db = Database::create(part);
            db->createTable(KodTable, kodLayout());
            db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
            db->createTable(SabitTable, sabitDeliveredLayout());
            db->createIndex(SabitTable, SecKodIndex, QStringLiteral("Sec_Kod"));
        }
        QFile::remove(target);
        if (!QFile::rename(part, target)) {
            std::fprintf(stderr, "make_delivered_db: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const DbError& error) {
        QFile::remove(part);
        std::fprintf(stderr, "make_delivered_db: %s\n", error.what());
        return 1;
    }
    return 0;
}
