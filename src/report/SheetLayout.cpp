/*
 * Places the marks, character boxes, covers and photo of one answer sheet each time its section is
 * formatted. The previous sheet's marks and covers are hidden first; then the coding rows of the
 * run's field table are walked in order. A Walk passes from row to row and hands out marks and
 * boxes from fixed stocks, so earlier rows are served first. Positions are worked out separately
 * from the report objects, for an upright or a reflected sheet. Characters that find no room set a
 * flag, which reaches the capacity handler once per sheet.
 */
#include "SheetLayout.h"

#include "Attempt.h"
#include "CevapKagit2.h"
#include "Numbers.h"
#include "ReportError.h"
#include "RunState.h"
#include "SkipOnFailure.h"
#include "TurkishText.h"

#include <QDir>
#include <array>
#include <cmath>
#include <optional>

namespace brelunda {
namespace {

// An offset that is unreadable or not finite counts as no offset, so the sheet is still laid out.
double numberOr0(const Cell& cell) {
    try {
        const double v = cell.toNumber();
        return std::isfinite(v) ? v : 0;
    } catch (const RunStateError&) {
        return 0;
    }
}

std::optional<int> windowNumber(const Cell& cell) {
    double v = 0;
    try {
        v = cell.toNumber();
    } catch (const RunStateError&) {
        return std::nullopt;
    }
    // NaN would pass both range tests below and then reach the cast to int.
    if (!std::isfinite(v))
        return std::nullopt;
    // Halves go to the even neighbour: 2.5 gives window 2 and 3.5 gives 4. Window 0 is accepted.
    v = roundHalfEven(v);
    if (v < 0 || v > MaxWindows)
        return std::nullopt;
    return static_cast<int>(v);
}

// Text166 and above are marks. Lower numbers are character boxes, from Text50 on, or cover
// squares, Text31 to Text36, and must not be hidden with the marks.
bool isMarkName(const QString& name) {
    return name.startsWith(u"Text") && leadingNumber(QStringView(name).mid(4)) >= 166;
}

QString fieldObjectName(double kind) {
    // The format writes a whole kind without decimals, so 12 gives "Field12".
    return QStringLiteral("Field%1").arg(kind, 0, 'g', 15);
}

// Indexed by kind minus 34, in the same order as coverName in PreCevap.cpp, which sets the heights
// of these pictures.
constexpr std::array<const char*, 6> CoverNames{"Picture1", "Picture3", "Picture4",
                                                "Picture5", "Picture6", "Picture7"};

} // namespace

// What holds for every window of a sheet: its direction and the offsets in twips.
struct SheetLayout::Frame {
    bool upright = true;
    double C = 450; // left offset of a character box
    double OX = 0;
    double OY = 0;
};

struct SheetLayout::Window {
    QString type;
    double X0 = 0;
    double Y0 = 0;
    int N = 0; // characters
    int L = 0; // characters of the set
    QString charset;

    // The number is not checked here; callers pass one that windowNumber accepted.
    static Window read(int w) {
        const RunState& rs = runState();
        Window window;
        window.type = rs.WindowType[w];
        window.X0 = rs.WindowFirstColumn[w].value();
        window.Y0 = rs.WindowFirstRow[w].value();
        window.charset = rs.WindowCharset[w];
        window.L = static_cast<int>(window.charset.size());
        try {
            window.N = toInt16(brelunda::Cell(rs.WindowLength[w]).toNumber());
        } catch (const RunStateError&) {
            // A length that cannot be read gives no characters, but the origin stays usable for
            // placing a cover.
            window.N = 0;
        }
        return window;
    }
};

// Shared by all coding rows of one sheet. Resetting pool or box between rows would make a later
// window move the objects of an earlier one.
struct SheetLayout::Walk {
    Frame frame;
    int pool = 0;    // collection position of the next mark
    int poolEnd = 0; // one past the last mark
    int box = 0;     // number of the next character box
    bool lost = false;
};

// Where the mark and the box of character k (bubble b, 0 when it has none) of a window go.
struct SheetLayout::Geometry {
    bool placeable = false; // the window's type has positions at all
    bool hasBox = false;
    bool beyondLimit = false;
    double markLeft = 0;
    double markTop = 0;
    double boxLeft = 0;
    double boxTop = 0;
};

void SheetLayout::Section3_Format(const FormattingInfo& pFormattingInfo) {
    const RunState& rs = runState();
    Walk walk;
    // Any flag other than "D" means the reflected sheet, which also has its own box offset.
    walk.frame.upright = rs.FmtHeaderFlag == u"D";
    walk.frame.C = walk.frame.upright ? 450 : 550;
    walk.frame.OX = numberOr0(rs.LeftOffsetTwips);
    walk.frame.OY = numberOr0(rs.TopOffsetTwips);

    QString key;
    // Has to come before the walk, which shows marks again one by one. It also fetches the photo
    // key for loadPhoto in the same pass.
    hideMarksAndReadKey(key);
    for (const char* name : CoverNames)
        skipOnFailure([&] { m_report.Section3.item(QString::fromLatin1(name)).setSuppress(true); });

    // The pool is a run of collection positions, so the marks must follow Text166 without other
    // objects between them. Positions count from 1, and the end is capped at one past the last
    // object: with 260 objects, at 261.
    walk.pool = m_report.Section3.positionOf(QStringLiteral("Text166"));
    walk.poolEnd = walk.pool > 0 ? std::min(walk.pool + MarkPoolSize, m_report.Section3.count() + 1) : 0;
    // The first kind that is empty, unreadable, zero or fractional ends the list; rows after it
    // are not looked at.
    for (int i = std::max(1, rs.TextFieldCount + 1); i < FieldTableRows; ++i) {
        const Cell& kindCell = rs.FieldTable[i][0];
        if (kindCell.isEmpty())
            break;
        double kind = 0;
        try {
            kind = kindCell.toNumber();
        } catch (const RunStateError&) {
            break;
        }
        if (kind == 0 || !std::isfinite(kind) || kind != std::floor(kind))
            break;
        walkCodingRow(walk, i, kind);
    }

    loadPhoto(key);

    const int sheet = pFormattingInfo.recordIndex + 1;
    // insert() reports true just the first time, so formatting the same sheet again does not raise
    // a second report.
    if (walk.lost && m_reportedSheets.insert(sheet).second && m_capacityHandler)
        m_capacityHandler(sheet);
}

void SheetLayout::hideMarksAndReadKey(QString& key) {
    const int photoKind = runState().PictureFieldKind;
    const QString photoField = photoKind != 0 ? fieldObjectName(photoKind) : QString();
    ReportSection& section = m_report.Section3;
    for (int position = 1; position <= section.count(); ++position) {
        ReportObject& object = section.item(position);
        if (isMarkName(object.Name()))
            object.setSuppress(true);
        if (!photoField.isEmpty() && object.Name() == photoField)
            skipOnFailure([&] { key = photoKey(object.Value()); });
    }
}

void SheetLayout::walkCodingRow(Walk& walk, int row, double kind) {
    const RunState& rs = runState();
    // The row may lack a usable window. Covers are still tried then, but no characters are placed.
    const std::optional<int> w = windowNumber(rs.FieldTable[row][2]);
    QString value;
    skipOnFailure([&] { value = m_report.Section3.item(fieldObjectName(kind)).Value(); });

    // Kinds 19 to 22 get both a cover and characters, kinds above 33 a cover alone, and the rest
    // characters alone.
    const bool paired = kind >= 19 && kind <= 22;
    if (kind > 33 || paired) {
        // The cap keeps a huge kind within int before the cast; 1000 matches no cover anyway. A
        // window of -1 stands for none.
        placeCovers(walk, static_cast<int>(std::min(kind, 1000.0)), value, w.value_or(-1));
        if (!paired)
            return;
    }
    if (!w)
        return;
    // Coding rows are numbered from 1 after the text rows: with 5 text fields, table row 6 is
    // coding row 1.
    placeCharacters(walk, row - rs.TextFieldCount, Window::read(*w), value, paired);
}

void SheetLayout::placeCovers(Walk& walk, int kind, const QString& value, int window) {
    const RunState& rs = runState();
    const Frame& f = walk.frame;
    if (value == u"1" && kind >= 34 && kind <= 39) {
        if (window < 0)
            return;
        const Window own = Window::read(window);
        placeCover(walk, kind, f.OX + GridCell * own.X0 - 590, f.OY + GridCell * own.Y0 + 300);
    } else if (value == u"0" && kind >= 19 && kind <= 22) {
        // A value of "0" in kinds 19 to 22 covers the window of the partner kind: 19 leads to 34
        // and 22 to 37.
        const int partner = kind + 15;
        for (int j = 1; j < FieldTableRows; ++j) {
            if (!(rs.FieldTable[j][0] == brelunda::Cell(partner)))
                continue;
            if (const std::optional<int> w2 = windowNumber(rs.FieldTable[j][2])) {
                const Window partnerWindow = Window::read(*w2);
                placeCover(walk, partner, f.OX + GridCell * partnerWindow.X0 - f.C,
                           f.OY + GridCell * partnerWindow.Y0);
            }
            // The first row of the partner kind decides, even when its window number is unusable.
            return;
        }
    }
}

void SheetLayout::placeCover(const Walk& walk, int coverKind, double x, double y) {
    // The kind must be 34 to 39, since it indexes the names. Kind 34 pairs Picture1 with Text31,
    // and 39 pairs Picture7 with Text36.
    ReportObject* picture = m_report.Section3.find(QString::fromLatin1(CoverNames[coverKind - 34]));
    ReportObject* square = m_report.Section3.find(QStringLiteral("Text%1").arg(coverKind - 3));
    if (picture) {
        skipOnFailure([&] {
            // The path is resolved against the current directory. If loading fails, the picture is
            // still shown and placed by the steps below.
            picture->setPicture(
                m_pictures.load(QDir::current().absoluteFilePath(QString::fromLatin1(CoverPictureFile)),
                                picture->frame().size()));
        });
        picture->setSuppress(false);
    }
    const double left = walk.frame.upright ? x : ReflectWidth - x;
    const double top = walk.frame.upright ? y : ReflectHeight - y;
    for (ReportObject* object : {square, picture}) {
        if (!object)
            continue;
        skipOnFailure([&] { object->setLeft(left); });
        skipOnFailure([&] { object->setTop(top); });
    }
}

// k counts characters from 1 and b counts bubbles from 1. In types D and K the characters run
// across and the bubbles down; in type Y it is the other way round. Any other type returns with
// placeable false.
SheetLayout::Geometry SheetLayout::characterGeometry(const Frame& f, const Window& w, int k, int b,
                                                     bool paired) {
    constexpr double W = ReflectWidth;
    constexpr double H = ReflectHeight;
    constexpr double c = GridCell;
    Geometry g;
    if (w.type == u"D" || w.type == u"K") {
        g.placeable = true;
        g.hasBox = true;
        if (f.upright) {
            const double cx = f.OX + c * (w.X0 + k) - f.C;
            // The right limit applies to unpaired D and K windows on an upright sheet; in the
            // other cases the flag stays false.
            g.beyondLimit = !paired && cx >= RightLimit;
            g.markLeft = f.OX + c * (w.X0 + k) - 500;
            // With Y0 3 and b 4 the mark is 8 cells down, less 75 twips; its box stays in the row
            // above the bubbles, at 4 cells.
            g.markTop = f.OY + c * (w.Y0 + b + 1) - 75;
            g.boxLeft = cx;
            g.boxTop = std::max(0.0, f.OY + c * (w.Y0 + 1) - 75);
        } else {
            // Counting from the window's far end and then reflecting keeps the first character
            // leftmost: with N 10 and k 1 the column is X0 + 9, the largest, and W minus it is the
            // smallest left.
            g.markLeft = W - (f.OX + c * (w.X0 + w.N - k) - 500);
            g.boxLeft = W - (f.OX + c * (w.X0 + w.N - k) - f.C);
            if (paired) {
                g.markTop = H - (f.OY + c * (w.Y0 + w.L - b + 1) - 75);
                // Clamped before the reflection, so the box top cannot exceed H; the unpaired case
                // clamps the result at 0 instead.
                g.boxTop = H - std::max(0.0, f.OY + c * (w.Y0 + 1) - 75);
            } else {
                g.markTop = H - (f.OY + c * (w.Y0 + w.L - b - 1) - 75);
                g.boxTop = std::max(0.0, H - (f.OY + c * (w.Y0 + w.L - 1) - 75));
            }
        }
    } else if (w.type == u"Y") {
        g.placeable = true;
        // The box sits on the bubble itself here, so a character without a bubble has no place for
        // one.
        g.hasBox = b > 0;
        if (f.upright) {
            g.markLeft = f.OX + c * (w.X0 + b) - 500;
            g.markTop = f.OY + c * (w.Y0 + k + 1) - 75;
            g.boxLeft = f.OX + c * (w.X0 + b) - f.C;
            g.boxTop = std::max(0.0, g.markTop);
        } else if (paired) {
            // A paired window is reflected as it stands, so higher bubbles move left. The unpaired
            // case below counts from the far end and keeps them running to the right.
            g.markLeft = W - (f.OX + c * (w.X0 + b) - 500);
            g.markTop = H - (f.OY + c * (w.Y0 + k + 1) - 75);
            g.boxLeft = W - (f.OX + c * (w.X0 + b) - f.C);
            g.boxTop = H - std::max(0.0, f.OY + c * (w.Y0 + k + 1) - 75);
        } else {
            g.markLeft = W - (f.OX + c * (w.X0 + w.L - b) - 500);
            g.markTop = H - (f.OY + c * (w.Y0 + w.N - k - 1) - 75);
            g.boxLeft = W - (f.OX + c * (w.X0 + w.L - b) - f.C);
            g.boxTop = std::max(0.0, g.markTop);
        }
    }
    return g;
}

void SheetLayout::placeCharacters(Walk& walk, int codingRow, const Window& window, const QString& value,
                                  bool paired) {
    const RunState& rs = runState();
    // The range test protects the index. Without the heading flag the boxes are still filled and
    // moved, but stay hidden.
    const bool heading =
        codingRow >= 0 && codingRow < FieldTableRows && rs.CodingHeadingFlag[codingRow].toText() == u"1";
    ReportSection& section = m_report.Section3;
    for (int k = 1; k <= window.N; ++k) {
        // Past the value's end only the boxes change; once they are used up nothing does.
        if (k > value.size() && walk.box >= BoxCount)
            break;
        ReportObject* box =
            walk.box < BoxCount ? section.find(QStringLiteral("Text%1").arg(50 + walk.box)) : nullptr;
        // Counts every character, blanks included, so box numbers follow the window lengths and
        // not the values.
        ++walk.box;
        // Past the end of the value the text is empty, which clears what the previous sheet left
        // in the box.
        const QString ch = k <= value.size() ? turkishUpper(value.mid(k - 1, 1)) : QString();
        if (box)
            box->SetText(ch);
        const bool blank = ch.isEmpty() || ch == u" ";
        // A character outside the set gives -1 + 1 = 0 and is treated as having no bubble. In the
        // set "ABC", "B" gives 2.
        const int b = blank ? 0 : static_cast<int>(window.charset.indexOf(ch)) + 1;
        const Geometry g = characterGeometry(walk.frame, window, k, b, paired);

        // A type without positions still uses up a mark, which stays hidden, so later characters
        // take the marks after it.
        if (b > 0 && !g.placeable) {
            if (walk.pool > 0 && walk.pool < walk.poolEnd)
                ++walk.pool;
            if (box)
                box->setSuppress(true);
            continue;
        }
        if (b > 0) {
            ReportObject* mark =
                walk.pool > 0 && walk.pool < walk.poolEnd ? &section.item(walk.pool) : nullptr;
            if (!mark || (heading && !box)) {
                // The character is lost when the marks have run out or its heading box is missing.
                // One beyond the right limit would not be printed anyway and does not count.
                walk.lost = walk.lost || !g.beyondLimit;
                if (box)
                    box->setSuppress(true);
                continue;
            }
            // Taken before the limit test, so a character beyond the limit also uses up its mark.
            ++walk.pool;
            if (g.beyondLimit) {
                mark->setSuppress(true);
                if (box) {
                    box->setSuppress(true);
                    skipOnFailure([&] { box->setTop(g.boxTop); });
                }
                continue;
            }
            mark->setSuppress(false);
            skipOnFailure([&] { mark->setLeft(g.markLeft); });
            skipOnFailure([&] { mark->setTop(g.markTop); });
            if (!box)
                continue;
        } else {
            if (!box) {
                // A character with no bubble is lost just when its box should have been seen;
                // blanks and characters without a box position lose nothing.
                walk.lost = walk.lost || (heading && !blank && g.hasBox && !g.beyondLimit);
                continue;
            }
            if (!g.hasBox || g.beyondLimit) {
                box->setSuppress(true);
                continue;
            }
        }
        skipOnFailure([&] { box->setLeft(g.boxLeft); });
        skipOnFailure([&] { box->setTop(g.boxTop); });
        if (heading) {
            box->setSuppress(false);
            skipOnFailure([&] { box->setWidth(GridCell); });
        } else {
            box->setSuppress(true);
        }
    }
}

void SheetLayout::loadPhoto(const QString& key) {
    const RunState& rs = runState();
    ReportObject& photo = m_report.Picture8;
    if (rs.PictureFieldKind == 0) {
        photo.setSuppress(true);
        return;
    }
    const QString path = photoPath(rs.PictureFolder, key);
    try {
        // Clearing matters as much as loading: the object is reused for each record, and the
        // previous photo would otherwise stay on this sheet.
        if (path.isEmpty())
            photo.clearPicture();
        else
            photo.setPicture(m_pictures.load(path, photo.frame().size()));
    } catch (const ReportError&) {
        photo.clearPicture();
    }
}

SheetLayout::SheetLayout(CevapKagit2& report) : m_report(report) {}

QString SheetLayout::capacityMessage(int sheetNumber) {
    return QStringLiteral("%1. kağıtta kodlama alanları kapasiteyi aşıyor; fazla karakterler basılmadı.")
        .arg(sheetNumber);
}

QString SheetLayout::photoPath(const QString& folder, const QString& key) {
    // The key has to be a plain file name. For any other key the empty result makes loadPhoto
    // clear the picture.
    if (key.isEmpty() || key.contains(u'/') || key.contains(u'\\') || key.contains(u".."))
        return QString();
    QString path = folder;
    // Folder "foto\a" with key "12" gives "foto/a/12.jpg".
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + key + QStringLiteral(".jpg");
}

QString SheetLayout::photoKey(const QString& value) {
    // With a first character of code 204, that one and the last two are dropped: 8 characters
    // leave 5, and exactly 3 leave an empty key, for which photoPath gives no path.
    if (value.size() >= 3 && value.front().unicode() == 204)
        return value.mid(1, value.size() - 3);
    return value;
}

} // namespace brelunda
