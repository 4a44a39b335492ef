// Fuzzes the layout-definition file reader and the window grid built from what it read.

#include "FmtReader.h"
#include "WindowGrid.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

using namespace brelunda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One state for the whole run, as in the program: entries beyond a file's last window keep
    // what earlier files left.
    static RunState* state = new RunState;
    static WindowGrid grid(5440, 7693);
    grid.setConstants();

    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    FmtFileState file;
    FmtReader::read(buffer, *state, file);

    if (file.WindowCount < 0 || file.WindowCount > MaxWindows)
        std::abort();
    for (int k = file.WindowCount + 1; k <= MaxWindows; ++k)
        if (state->WindowType[k] != QStringLiteral("0") || state->WindowFirstRow[k] != 0)
            std::abort();

    const GridDrawing drawing = grid.DrawWindowPreview(*state, file.WindowCount, file.TimingRowCount);
    const int hit = grid.hitTest(500, 700, file.WindowCount);
    if (hit < 0 || hit > file.WindowCount || drawing.timingMarks() < 0)
        std::abort();
    return 0;
}
