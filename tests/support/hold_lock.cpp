// Holds a lock on a database file the way another program would, for tests and benchmarks:
//   hold_lock <file> immediate|exclusive
// "immediate" takes the write lock (readers go on), "exclusive" locks readers out as well. Prints
// "locked" once the lock is held and keeps it until its standard input closes.
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "immediate") != 0 && std::strcmp(argv[2], "exclusive") != 0)) {
        std::fprintf(stderr, "usage: hold_lock <file> immediate|exclusive\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }
    const char* begin = std::strcmp(argv[2], "immediate") == 0 ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE";
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot lock %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
