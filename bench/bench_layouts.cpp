// Times the Step 1 layout work on a 500-window layout file: reading it and drawing its grid
// (model and painting onto an image of the preview's size), beside a plain line-by-line read of
// the same file; and one hover lookup over the 500 windows at a point that no window holds, so
// the scan runs to the end. Prints the best of several rounds.

#include "FmtReader.h"
#include "WindowGrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace brelunda;

namespace {

constexpr int Rounds = 15;
constexpr int Lookups = 200000;
constexpr int PictureWidth = 5440;
constexpr int PictureHeight = 7693;

// Fifty rows of ten windows, each one grid row of five columns, filling the preview.
QByteArray layoutFile() {
    QByteArray out = "68=0=0=D=\r\n";
    for (int k = 0; k < MaxWindows; ++k) {
        const int row = k / 10 + 1;
        const int column = (k % 10) * 5 + 1;
        out += QStringLiteral("%1=%1=%2=%3=0=Y=ABCDE=\r\n")
                   .arg(row, 2, 10, QChar(u'0'))
                   .arg(column, 2, 10, QChar(u'0'))
                   .arg(column + 4, 2, 10, QChar(u'0'))
                   .toLatin1();
    }
    return out;
}

double bestMs(const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fmt"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(layoutFile()) < 0)
        return 1;
    out.close();

    auto state = std::make_unique<RunState>();
    WindowGrid grid(PictureWidth, PictureHeight);
    grid.setConstants();
    FmtFileState file;
    QImage image(PictureWidth / 15, PictureHeight / 15, QImage::Format_RGB32);

    const double plain = bestMs([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        qint64 bytes = 0;
        while (!f.atEnd())
            bytes += f.readLine().size();
        if (bytes == 0)
            std::abort();
    });
    const double read = bestMs([&] { FmtReader::readFile(path, *state, file); });
    const double readAndDraw = bestMs([&] {
        FmtReader::readFile(path, *state, file);
        GridPicture picture;
        picture.add(grid.DrawWindowPreview(*state, file.WindowCount, file.TimingRowCount));
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(1.0 / 15, 1.0 / 15);
        picture.paint(&painter);
    });
    if (file.WindowCount != MaxWindows)
        return 1;

    int found = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Lookups; ++i)
        found += grid.hitTest(5400, 7600 - (i & 1), file.WindowCount);
    const double lookupNs = double(timer.nsecsElapsed()) / Lookups;
    if (found != 0)
        return 1;

    std::printf("500-window layout file (%lld bytes), best of %d rounds\n",
                static_cast<long long>(QFile(path).size()), Rounds);
    std::printf("  plain read of its lines        %8.3f ms\n", plain);
    std::printf("  read into the window tables    %8.3f ms  (%.1fx the plain read)\n", read, read / plain);
    std::printf("  read and draw the grid         %8.3f ms  (%.1fx the plain read)\n", readAndDraw,
                readAndDraw / plain);
    std::printf("  one hover lookup, 500 windows  %8.1f ns\n", lookupNs);
    return 0;
}
