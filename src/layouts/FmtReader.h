#pragma once

#include "Int16Item.h"
#include "RunState.h"

#include <QString>

class QIODevice;

namespace brelunda {

// What a read leaves in the Step 1 window besides the program-wide window tables.
struct FmtFileState {
    Int16Item WindowCount;    // windows of the file last read, 0..500
    Int16Item TimingRowCount; // header field 1
};

// Reads a layout-definition file (".fmt": Windows-1254 text, a header line, then one line per
// window) into the run state's window tables and FmtHeaderFlag. Lines end with LF, a CR before it
// dropped; a line longer than MaxLineBytes keeps its first MaxLineBytes bytes. Never throws: an
// unreadable file leaves no windows.
class FmtReader {
public:
    static constexpr qint64 MaxLineBytes = 32768;

    // Rows, columns and type of windows 0..500 back to 0 and "0"; character sets and lengths stay.
    static void resetWindows(RunState& state);

    // Resets the windows, then reads `path`; only a regular file is read.
    static void readFile(const QString& path, RunState& state, FmtFileState& file);
    // Resets the windows, then reads the open `device` from its current position.
    static void read(QIODevice& device, RunState& state, FmtFileState& file);
};

} // namespace brelunda
