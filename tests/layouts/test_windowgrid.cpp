/*
 * Checks the window preview by its drawn pixels and by its hit rectangles, both addressed in
 * twips. A test puts window bounds into a RunState, calls setConstants() and then
 * DrawWindowPreview(), which returns a drawing and also rewrites the grid's WindowHitRect.
 * hitTest() is checked against those rectangles, while GridPicture gathers drawings and paints
 * them. In the numbers used here a column starts at 120 + 105 * (column - 1) and a row at 180 +
 * 105 * (row - 1), so column 3 is at 330 and row 5 at 600.
 */
#include "WindowGrid.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <memory>

using namespace brelunda;

namespace {

constexpr int PictureWidth = 5440;
constexpr int PictureHeight = 7693;

void setWindow(RunState& s, int k, int firstRow, int lastRow, int firstColumn, int lastColumn) {
    s.WindowFirstRow[k] = firstRow;
    s.WindowLastRow[k] = lastRow;
    s.WindowFirstColumn[k] = firstColumn;
    s.WindowLastColumn[k] = lastColumn;
}

// The picture as the preview shows it: white, 15 twips per pixel.
QImage render(const GridPicture& picture) {
    // The division drops the remainder (5440 / 15 gives 362), so one more pixel each way covers
    // the rest of the page: 363 by 513.
    QImage image(PictureWidth / 15 + 1, PictureHeight / 15 + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(1.0 / 15, 1.0 / 15);
    picture.paint(&p);
    return image;
}

QColor pixelAtTwips(const QImage& image, int x, int y) {
    // Whole-number division: 330 to 344 twips all read pixel 22.
    return image.pixelColor(x / 15, y / 15);
}

// Windows: 1 rows 5-6 columns 3-7; 2 beside it, columns 8-9; 3 overlapping 1 from row 6,
// column 6; 4 with its rows the wrong way round.
struct Fixture {
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    WindowGrid grid{PictureWidth, PictureHeight};
    GridDrawing drawing;
    Fixture() {
        grid.setConstants();
        setWindow(*state, 1, 5, 6, 3, 7);
        setWindow(*state, 2, 5, 6, 8, 9);
        setWindow(*state, 3, 6, 8, 6, 10);
        setWindow(*state, 4, 9, 8, 1, 2);
        // Draws windows 1 to 4 and three timing marks; this call also fills the hit rectangles the
        // tests read.
        drawing = grid.DrawWindowPreview(*state, 4, 3);
    }
};

} // namespace

class TestWindowGrid : public QObject {
    Q_OBJECT
private slots:
    void hitRectangleOfAWindow();
    void hitTest_data();
    void hitTest();
    void hitTestStopsAtWindowCount();
    void colours_data();
    void colours();
    void cellLinesAndTimingMarks();
    void laterDrawingsGoOverEarlierOnes();
    void hugeWindowsDrawQuickly();
};

void TestWindowGrid::hitRectangleOfAWindow() {
    Fixture f;
    const HitRect& r = f.grid.WindowHitRect[1];
    QCOMPARE(r.Left, 330);
    // Column 7 starts at 120 + 6 * 105 = 750 and the rectangle ends 90 twips further on; row 6
    // starts at 705 and ends at 795 in the same way.
    QCOMPARE(r.Right, 840);
    QCOMPARE(r.Top, 600);
    QCOMPARE(r.Bottom, 795);
    const HitRect& reset = f.grid.WindowHitRect[4];
    // With Left above Right and Top above Bottom no point can lie inside, so a window without
    // cells is never hit.
    QCOMPARE(reset.Left, 9999);
    QCOMPARE(reset.Right, 0);
    QCOMPARE(reset.Top, 9999);
    QCOMPARE(reset.Bottom, 0);
}

void TestWindowGrid::hitTest_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("window");
    QTest::newRow("top left corner") << 330 << 600 << 1;
    QTest::newRow("bottom right corner") << 840 << 795 << 1;
    QTest::newRow("just left of window 1") << 329 << 650 << 0;
    QTest::newRow("just above window 1") << 400 << 599 << 0;
    QTest::newRow("gap between windows 1 and 2") << 848 << 620 << 0;
    QTest::newRow("first twip of window 2") << 855 << 620 << 2;
    QTest::newRow("shared by 1 and 3: lower number wins") << 700 << 750 << 1;
    QTest::newRow("shared by 2 and 3: lower number wins") << 900 << 750 << 2;
    QTest::newRow("window 3 alone") << 1100 << 1000 << 3;
    // The square of column 3 ends at 405 and column 4 starts at 435, but one rectangle spans the
    // whole window, so 420 counts as inside.
    QTest::newRow("inside a window's gap between cells") << 420 << 620 << 1;
    QTest::newRow("where the reversed window would be") << 150 << 1050 << 0;
    QTest::newRow("far away") << 5000 << 7000 << 0;
}

void TestWindowGrid::hitTest() {
    Fixture f;
    QFETCH(int, x);
    QFETCH(int, y);
    QTEST(f.grid.hitTest(x, y, 4), "window");
}

void TestWindowGrid::hitTestStopsAtWindowCount() {
    Fixture f;
    // The point lies in window 3, but only windows 1 and 2 are searched.
    QCOMPARE(f.grid.hitTest(1100, 1000, 2), 0);
    QCOMPARE(f.grid.hitTest(330, 600, 0), 0);
}

void TestWindowGrid::colours_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("window 1") << 1 << QColor(192, 0, 128);
    QTest::newRow("window 7 is black") << 7 << QColor(0, 0, 0);
    // Colours repeat every 10 windows: 10 and 500 leave remainder 0, 11 leaves 1.
    QTest::newRow("window 10 takes colour 0") << 10 << QColor(192, 192, 128);
    QTest::newRow("window 11 takes colour 1") << 11 << QColor(192, 0, 128);
    QTest::newRow("window 500 takes colour 0") << 500 << QColor(192, 192, 128);
}

void TestWindowGrid::colours() {
    QFETCH(int, window);
    auto state = std::make_unique<RunState>();
    WindowGrid grid(PictureWidth, PictureHeight);
    grid.setConstants();
    setWindow(*state, window, 5, 6, 3, 7);
    GridPicture picture;
    // The windows below the tested one keep the bounds of a new RunState. The tested one has the
    // highest number and is drawn last, so its colour ends up on top.
    picture.add(grid.DrawWindowPreview(*state, window, 0));
    QTEST(pixelAtTwips(render(picture), 330, 600), "colour");
}

void TestWindowGrid::cellLinesAndTimingMarks() {
    Fixture f;
    // Overlapping cells show the window drawn last; the hit test still gives the lower number.
    QCOMPARE(f.drawing.cellColour(6, 6), 3);
    QCOMPARE(f.drawing.cellColour(5, 6), 1);
    QCOMPARE(f.drawing.cellColour(9, 1), -1);
    QCOMPARE(f.drawing.timingMarks(), 3);

    GridPicture picture;
    picture.add(f.drawing);
    const QImage image = render(picture);
    const QColor white(Qt::white);
    const QColor red(192, 0, 128);
    QCOMPARE(pixelAtTwips(image, 330, 630), red);     // left side of the cell at column 3, row 5
    QCOMPARE(pixelAtTwips(image, 405, 630), red);     // its right side, 75 twips on
    QCOMPARE(pixelAtTwips(image, 360, 630), white);   // inside the square
    QCOMPARE(pixelAtTwips(image, 360, 675), red);     // its lower side, 75 twips down
    QCOMPARE(pixelAtTwips(image, 1125, 1005), white); // gap after the last cell of window 3
    // The marks keep the rows' spacing of 105 twips, so a fourth would start at 495.
    for (int top : {180, 285, 390}) {
        QCOMPARE(pixelAtTwips(image, 45, top + 15), QColor(Qt::black));
        QCOMPARE(pixelAtTwips(image, 45, top + 60), white);
    }
    QCOMPARE(pixelAtTwips(image, 45, 495 + 15), white); // no fourth mark
}

void TestWindowGrid::laterDrawingsGoOverEarlierOnes() {
    auto state = std::make_unique<RunState>();
    WindowGrid grid(PictureWidth, PictureHeight);
    grid.setConstants();
    setWindow(*state, 1, 5, 6, 3, 7);
    GridPicture picture;
    picture.add(grid.DrawWindowPreview(*state, 1, 0));
    // Window 1 moves to row 20, column 20, which starts at 2115 across and 2175 down. The drawing
    // already added keeps its cells although the state has changed.
    setWindow(*state, 1, 20, 20, 20, 20);
    picture.add(grid.DrawWindowPreview(*state, 1, 0));
    const QImage both = render(picture);
    QCOMPARE(pixelAtTwips(both, 330, 600), QColor(192, 0, 128));
    QCOMPARE(pixelAtTwips(both, 2115, 2175), QColor(192, 0, 128));
    // The hit rectangles are those of the last drawing only.
    QCOMPARE(grid.hitTest(330, 600, 1), 0);
    QCOMPARE(grid.hitTest(2115, 2175, 1), 1);

    picture.clear();
    QVERIFY(picture.isEmpty());
    QCOMPARE(pixelAtTwips(render(picture), 330, 600), QColor(Qt::white));
}

void TestWindowGrid::hugeWindowsDrawQuickly() {
    auto state = std::make_unique<RunState>();
    WindowGrid grid(PictureWidth, PictureHeight);
    grid.setConstants();
    // Each window spans 65536 rows and 65536 columns, over four billion cells, so visiting them
    // one by one would not fit the time limit below.
    for (int k = 1; k <= MaxWindows; ++k)
        setWindow(*state, k, -32768, 32767, -32768, 32767);
    QElapsedTimer timer;
    timer.start();
    GridPicture picture;
    picture.add(grid.DrawWindowPreview(*state, MaxWindows, 32767));
    render(picture);
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // The hit rectangle is not cut to the page: its right side is at 3440640.
    QCOMPARE(grid.WindowHitRect[MaxWindows].Right, 105 * 32766 + 120 + 90);
    QCOMPARE(grid.hitTest(5000, 7000, MaxWindows), 1);
}

QTEST_MAIN(TestWindowGrid)
#include "test_windowgrid.moc"
