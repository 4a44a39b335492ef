/*
 * Builds the window's control table: name, kind, caption, position in twips, container and
 * starting state of each control. Entries are appended one by one through Builder, whose running
 * counter also hands out the tab numbers, so moving an add call changes the result even when its
 * values stay the same. The row loops turn one row number into several control-array indexes. The
 * finished table is reached through table(), which keeps one shared read-only copy.
 */
#include "frmPencereDesign.h"

namespace brelunda::frmPencereDesign {
namespace {

const QColor CursorLabelColour(255, 192, 128);

// Numbers the focusable controls from 0 without gaps, in the order they are added. Combo2 gets 0,
// Text2 gets 1 although it starts disabled, Command1 gets 2 and Command9 gets 3; the frames after
// them use no number, so Combo1(0) gets 4.
class Builder {
public:
    DesignTable table;

    ControlSpec& add(const QString& name, ControlKind kind, const QString& caption, int left, int top,
                     int width, int height, const QString& container = QString()) {
        ControlSpec spec{name, kind, caption, left, top, width, height};
        spec.container = container;
        if (takesFocus(kind))
            spec.tabIndex = m_nextTab++;
        table.push_back(spec);
        // Refers to the stored entry and not to the local spec, so flags set on the result land in
        // the table. Each use below ends before the next add, so nothing depends on entries
        // staying in place while the table grows.
        return table.back();
    }

private:
    // Works by exclusion: a kind not named here takes a tab number, so a new passive kind has to
    // be added to the test.
    static bool takesFocus(ControlKind kind) {
        return kind != ControlKind::Label && kind != ControlKind::Frame && kind != ControlKind::PictureBox;
    }
    int m_nextTab = 0;
};

QString member(const char* array, int index) {
    return arrayName(QString::fromLatin1(array), index);
}

DesignTable make() {
    using K = ControlKind;
    Builder b;
    const QString textFrame = member("Frame1", 0);
    const QString codingFrame = member("Frame1", 1);
    const QString photoFrame = QStringLiteral("Frame3");
    const QString previewFrame = QStringLiteral("Frame2");

    b.add(member("Label2", 0), K::Label, QStringLiteral("Form çeşidi"), 360, 120, 1215, 255);
    b.add(QStringLiteral("Combo2"), K::DropDownEdit, QString(), 1800, 120, 3015, 315);
    b.add(QStringLiteral("Text2"), K::TextBox, QString(), 4920, 120, 975, 285).enabled = false;
    b.add(QStringLiteral("Command1"), K::Button, QStringLiteral("Kaydet"), 6240, 120, 1695, 375);
    b.add(QStringLiteral("Command9"), K::Button, QStringLiteral("Yardım"), 8280, 120, 1695, 375);

    b.add(textFrame, K::Frame, QStringLiteral("Metin"), PanelLeft, PanelTop, 5295, 7935);
    // The coding and photo frames start hidden at places that overlap the preview frame, and they
    // would also run past the client area (2640 + 7935 = 10575 against a height of 10140). They
    // therefore have to be moved to PanelLeft and PanelTop when shown; only the text frame starts
    // there.
    b.add(codingFrame, K::Frame, QStringLiteral("Kodlamalar"), 6000, 2640, 5295, 7935).visible = false;
    b.add(photoFrame, K::Frame, QStringLiteral("Resim"), 8520, 600, 5295, 7935).visible = false;

    // Row k owns Combo1(k), Text1(2k) for the left edge, Text1(2k + 1) for the top edge and
    // Text4(k). The last row, k = 19, uses Text1(38) and Text1(39) at top 7440 and ends at 7755,
    // inside the frame's 7935.
    for (int k = 0; k < 20; ++k) {
        const int top = 600 + 360 * k;
        b.add(member("Combo1", k), K::DropDownList, QString(), 120, top, 1695, 315, textFrame);
        b.add(member("Text1", 2 * k), K::TextBox, QString(), 1920, top, 855, 285, textFrame);
        b.add(member("Text1", 2 * k + 1), K::TextBox, QString(), 3000, top, 855, 285, textFrame);
        b.add(member("Text4", k), K::TextBox, QString(), 4080, top, 495, 285, textFrame);
    }
    // Captions can follow the rows because labels take no tab number. Label1(24) belongs to this
    // panel too, since 3 to 23 are used by the coding panel.
    b.add(member("Label1", 0), K::Label, QStringLiteral("Alanlar"), 120, 240, 1455, 255, textFrame);
    b.add(member("Label1", 1), K::Label, QStringLiteral("Sol kenar (cm)"), 1920, 120, 855, 375, textFrame);
    b.add(member("Label1", 2), K::Label, QStringLiteral("Üst kenar (cm)"), 3000, 120, 735, 375, textFrame);
    b.add(member("Label1", 24), K::Label, QStringLiteral("Font Boyu"), 4080, 240, 855, 255, textFrame);

    // Coding rows share the control arrays with the text rows, so their indexes are offset: row r
    // has Combo1(20 + r), Text1(80 + 2r), Text1(81 + 2r) and Label1(6 + r), while Command7 and
    // Check1 use r itself. Row 17 ends at Combo1(37), Text1(115) and Label1(23), with top 6720,
    // which leaves room for Label3 at 7200.
    for (int r = 0; r < 18; ++r) {
        const int top = 600 + 360 * r;
        b.add(member("Combo1", 20 + r), K::DropDownList, QString(), 120, top, 1695, 315, codingFrame);
        b.add(member("Text1", 80 + 2 * r), K::TextBox, QString(), 1920, top, 1335, 285, codingFrame).enabled =
            false;
        b.add(member("Command7", r), K::Button, QStringLiteral("<-- Sil"), 3360, top, 735, 255, codingFrame);
        b.add(member("Label1", 6 + r), K::Label, QStringLiteral("---"), 4080, top, 255, 255, codingFrame)
            .backColor = CursorLabelColour;
        b.add(member("Check1", r), K::CheckBox, QString(), 4440, top, 255, 255, codingFrame);
        ControlSpec& spare =
            b.add(member("Text1", 81 + 2 * r), K::TextBox, QString(), 4920, top, 855, 285, codingFrame);
        // Hidden and disabled, yet it still fills the odd Text1 index and uses up a tab number.
        spare.visible = false;
        spare.enabled = false;
    }
    b.add(member("Label1", 4), K::Label, QStringLiteral("Alanlar"), 120, 240, 1455, 255, codingFrame);
    b.add(member("Label1", 5), K::Label, QStringLiteral("Pencere No"), 1920, 240, 1335, 255, codingFrame);
    b.add(member("Label1", 3), K::Label, QStringLiteral("Başlık"), 4320, 240, 615, 255, codingFrame);
    b.add(QStringLiteral("Label3"), K::Label, QStringLiteral("Sağdan Seçiniz  ------>"), 120, 7200, 4455, 375,
          codingFrame);

    b.add(member("Label1", 25), K::Label, QStringLiteral("Sol kenar (cm)"), 1800, 240, 855, 375, photoFrame);
    // The index order differs from the text rows: here the even index is the vertical value.
    // Text1(40) is the top edge, 41 the left edge, 42 the height and 43 the width, so the pairs
    // cannot be read with the 2k, 2k + 1 rule.
    b.add(member("Text1", 41), K::TextBox, QString(), 1800, 720, 855, 285, photoFrame);
    b.add(member("Label1", 26), K::Label, QStringLiteral("Üst kenar (cm)"), 2880, 240, 855, 375, photoFrame);
    b.add(member("Text1", 40), K::TextBox, QString(), 2880, 720, 855, 285, photoFrame);
    b.add(member("Label1", 27), K::Label, QStringLiteral("Genişlik (cm)"), 1800, 1320, 855, 375, photoFrame);
    b.add(member("Text1", 43), K::TextBox, QString(), 1800, 1800, 855, 285, photoFrame);
    b.add(member("Label1", 28), K::Label, QStringLiteral("Yükseklik (cm)"), 2880, 1320, 855, 375, photoFrame);
    b.add(member("Text1", 42), K::TextBox, QString(), 2880, 1800, 855, 285, photoFrame);
    b.add(member("Text1", 44), K::TextBox, QString(), 1800, 2640, 2055, 285, photoFrame);
    b.add(QStringLiteral("Command10"), K::Button, QStringLiteral("Seç"), 4080, 2640, 615, 255, photoFrame);

    b.add(previewFrame, K::Frame, QStringLiteral("Görüntü"), 5520, 840, 6855, 7935);
    // Both picture boxes cover the same rectangle, with Picture2 added later and hidden at the
    // start. Their bottom, 240 + 7693 = 7933, just fits the frame's height of 7935.
    b.add(QStringLiteral("Picture1"), K::PictureBox, QString(), 0, PictureTop, PictureWidth, PictureHeight,
          previewFrame)
        .enabled = false;
    b.add(QStringLiteral("Picture2"), K::PictureBox, QString(), 0, PictureTop, PictureWidth, PictureHeight,
          previewFrame)
        .visible = false;
    b.add(QStringLiteral("Label5"), K::Label, QStringLiteral("Pencere No"), 5640, 480, 975, 255,
          previewFrame);
    b.add(QStringLiteral("Label4"), K::Label, QString(), 5640, 840, 975, 255, previewFrame);

    b.add(QStringLiteral("Command2"), K::Button, QStringLiteral("Kodlamalar"), 240, 9120, 1695, 375);
    b.add(QStringLiteral("Command11"), K::Button, QStringLiteral("Resim Bilgi Aç"), 240, 9600, 1695, 375);
    b.add(QStringLiteral("Command3"), K::Button, QStringLiteral("Kaydet"), 2160, 9240, 1695, 375);
    b.add(QStringLiteral("Command4"), K::Button, QStringLiteral("Çıkış"), 4080, 9240, 1695, 375);
    b.add(member("Label2", 1), K::Label, QStringLiteral("FMT"), 6000, 9240, 495, 255);
    b.add(QStringLiteral("Text3"), K::TextBox, QString(), 6600, 9240, 3615, 285);
    b.add(QStringLiteral("Command6"), K::Button, QStringLiteral("Seç"), 10320, 9240, 615, 255);
    b.add(QStringLiteral("Command5"), K::Button, QStringLiteral("İleri"), 11040, 9240, 1695, 375);
    return b.table;
}

} // namespace

const DesignTable& table() {
    // Built on the first call and reused afterwards, so references handed out stay valid until the
    // program ends.
    static const DesignTable t = make();
    return t;
}

} // namespace brelunda::frmPencereDesign
