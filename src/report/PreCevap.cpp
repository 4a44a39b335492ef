/*
 * Runs a preview window that lays out and prints answer sheets. Loading opens the database, turns
 * the run's group choice into a record source, binds it to the report and moves the report objects
 * to the positions held in the shared run state; then the viewer shows it. Printing goes through a
 * modal set-up dialog, which answers through the same run state, and hands the printer service a
 * callback that draws the pages. Sheets that overflow are noted while the engine formats and told
 * to the operator once formatting has ended. The layout helpers use m_report directly, so
 * ensureReport has to run before them.
 */
#include "PreCevap.h"

#include "Attempt.h"
#include "CevapKagit2.h"
#include "ControlBuilder.h"
#include "Database.h"
#include "Dialogs.h"
#include "EventHook.h"
#include "Handler.h"
#include "Numbers.h"
#include "PrinterService.h"
#include "ProgramFolder.h"
#include "RecordsetSource.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportPictures.h"
#include "RunState.h"
#include "SheetLayout.h"
#include "SheetViewer.h"
#include "SkipOnFailure.h"
#include "TableLayouts.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QToolButton>
#include <array>
#include <cmath>

namespace brelunda {
namespace {

const QString JobTitle = QStringLiteral("Cevap Kağıtları");

const DesignTable& design() {
    const QString strip = QStringLiteral("Picture1");
    // Built on the first call and shared afterwards. The strip comes first and the two buttons
    // name it as their parent.
    static const DesignTable table{
        {strip, ControlKind::PictureBox, QString(), 0, 0, 0, PreCevap::StripHeight},
        {arrayName(QStringLiteral("Picture2"), 4), ControlKind::PictureBox, QString(), 240, 0, 615, 615, 0,
         strip},
        {arrayName(QStringLiteral("Picture2"), 7), ControlKind::PictureBox, QString(), 840, 0, 615, 615, 1,
         strip},
    };
    return table;
}

QWidget* pictureButton(QWidget* parent, const QString& icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(reportPicture(icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The cover picture of a cover-flag kind (34..39).
const char* coverName(int kind) {
    // Picture2 is left out of the row: kind 34 gives Picture1, 35 gives Picture3 and 39 gives
    // Picture7. SheetLayout.cpp holds the same list for showing the covers, so both must change
    // together.
    static constexpr std::array<const char*, 6> names{"Picture1", "Picture3", "Picture4",
                                                      "Picture5", "Picture6", "Picture7"};
    // Callers check the range first; at() throws for a kind outside 34 to 39.
    return names.at(static_cast<std::size_t>(kind - 34));
}

// No records: what the preview binds when the database or the selection cannot be opened.
class NoRecords : public RecordSource {
public:
    int count() const override { return 0; }
    std::vector<QString> row(int) override {
        throw ReportError(ReportErrorCode::NoRecord, QStringLiteral("no records are selected"));
    }
};

// Lets selectRecords filter by a column name from the run state only when the table layout knows
// it; case is ignored.
bool isAnaKodColumn(const QString& name) {
    for (const ColumnDef& column : anaKodLayout())
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

PreCevap::PreCevap() : WindowObject(WindowNames::Preview) {}

// Defaulted here because the header only forward-declares CevapKagit2, and unique_ptr needs the
// complete type to delete it.
PreCevap::~PreCevap() = default;

SheetViewer* PreCevap::CRViewer1() const {
    return m_viewer;
}

FormWidget* PreCevap::createForm(QWidget* owner) {
    auto* form = new FormWidget(QStringLiteral("Cevap Kağıtları"), 12000, 9000, QColor(), owner);
    // The keys must match the names in design(). Both factories make a QToolButton, which the cast
    // further down relies on.
    const QHash<QString, ControlBuilder::Factory> custom{
        {arrayName(QStringLiteral("Picture2"), 4),
         [](QWidget* parent) {
             return pictureButton(parent, QStringLiteral("print"), QStringLiteral("Yazdır"));
         }},
        {arrayName(QStringLiteral("Picture2"), 7),
         [](QWidget* parent) {
             return pictureButton(parent, QStringLiteral("exit"), QStringLiteral("Çıkış"));
         }},
    };
    const auto controls = ControlBuilder::build(form, design(), custom);
    m_strip = controls.value(QStringLiteral("Picture1"));
    for (int index : {4, 7}) {
        auto* button =
            qobject_cast<QToolButton*>(controls.value(arrayName(QStringLiteral("Picture2"), index)));
        // The form is the context object, so the connection ends with the form even though this
        // window object lives on.
        QObject::connect(button, &QToolButton::clicked, form,
                         handler([this, index] { Picture2_Click(index); }));
    }
    // The form owns the viewer; m_viewer is a QPointer and turns null when the form is destroyed.
    m_viewer = new SheetViewer(form);
    m_viewer->setObjectName(QStringLiteral("CRViewer1"));
    new EventHook(form, {QEvent::Resize}, [this] { Form_Resize(); });
    return form;
}

void PreCevap::Form_Load() {
    EnterProgramFolder();
    // Emptied before the open, so that without a new connection m_db stays null and selectRecords
    // falls back to NoRecords.
    m_db.reset();
    attempt([&] { m_db = Database::open(DatabaseFileName); });
    m_records = selectRecords();

    CevapKagit2& report = ensureReport();
    report.bind(m_records);
    report.layout().forgetCapacityReports();
    // Both members start again with each load. If m_overflowTold stayed true, sheetOverflowed
    // would ignore the new records.
    m_overflowSheet.reset();
    m_overflowTold = false;

    // The order matters: this step hides every Field object and placeTextFields shows the ones in
    // use again. The other way round, no text field would be seen.
    hideFieldsAndPlacePhoto();
    placeTextFields();
    sizeCovers();

    form()->setWindowState(form()->windowState() | Qt::WindowMaximized);
    Form_Resize();
    m_viewer->setReport(&report);
    m_viewer->viewReport();
}

std::shared_ptr<RecordSource> PreCevap::selectRecords() {
    const RunState& rs = runState();
    std::shared_ptr<RecordSource> selected;
    if (m_db) {
        attempt([&] {
            // An empty group field takes the whole table and a known column takes the matching
            // rows. An unknown column selects nothing, so the preview comes up empty instead of
            // showing all rows.
            if (rs.GroupField.isEmpty())
                selected = std::make_shared<RecordsetSource>(m_db->openTable(AnaKodTable));
            else if (isAnaKodColumn(rs.GroupField))
                selected = std::make_shared<RecordsetSource>(
                    m_db->openFiltered(AnaKodTable, rs.GroupField, rs.GroupValue));
        });
    }
    if (!selected)
        selected = std::make_shared<NoRecords>();
    return selected;
}

CevapKagit2& PreCevap::ensureReport() {
    if (!m_report) {
        m_report = std::make_unique<CevapKagit2>();
        // Set once, when the report is made. The report belongs to this object, so the captured
        // pointer is valid as long as the report exists.
        m_report->layout().setCapacityHandler([this](int sheet) { sheetOverflowed(sheet); });
    }
    return *m_report;
}

void PreCevap::hideFieldsAndPlacePhoto() {
    const RunState& rs = runState();
    ReportSection& details = m_report->section(QStringLiteral("D"));
    for (int position = 1; position <= details.count(); ++position) {
        ReportObject& object = details.item(position);
        if (object.Name().left(5) == u"Field") {
            object.setSuppress(true);
        } else if (object.Name() == u"Picture8") {
            // Left and top both zero mean that no photo place was chosen. One of them may still be
            // zero: left 0 with top 300 shows the photo.
            if (rs.PictureLeft != 0 || rs.PictureTop != 0) {
                skipOnFailure([&] { object.setHeight(rs.PictureHeight); });
                skipOnFailure([&] { object.setWidth(rs.PictureWidth); });
                skipOnFailure([&] { object.setLeft(rs.PictureLeft); });
                skipOnFailure([&] { object.setTop(rs.PictureTop); });
                object.setSuppress(false);
            } else {
                object.setSuppress(true);
            }
        }
    }
}

void PreCevap::placeTextFields() {
    const RunState& rs = runState();
    // Table rows count from 1, so the last usable index is FieldTableRows - 1, whatever the count
    // in the run state says.
    const int textRows = std::min<int>(rs.TextFieldCount, FieldTableRows - 1);
    ReportSection& details = m_report->section(QStringLiteral("D"));
    for (int position = 1; position <= details.count(); ++position) {
        ReportObject& object = details.item(position);
        if (object.Name().left(5) != u"Field")
            continue;
        // The digits after "Field" are the kind that column 0 of the table holds: "Field12" looks
        // for rows of kind 12.
        const Cell kind(leadingNumber(QStringView(object.Name()).mid(5)));
        // The search goes on after a match, so when two rows have the same kind the later one sets
        // the final position.
        for (int m = 1; m <= textRows; ++m) {
            const auto& row = rs.FieldTable[m];
            if (!(row[0] == kind))
                continue;
            object.setSuppress(false);
            skipOnFailure([&] { object.setLeft(row[2].toNumber()); });
            skipOnFailure([&] { object.setTop(row[3].toNumber()); });
            skipOnFailure([&] {
                const double size = row[4].toNumber();
                if (size > 0)
                    object.setFontSize(size);
            });
            // Follows the font step because it reads the size now in force, also when the row gave
            // none. Size 10 gives 221 twips and size 20 gives 442.
            skipOnFailure([&] { object.setHeight(221 * object.Font().size / 10); });
        }
    }
}

void PreCevap::sizeCovers() {
    const RunState& rs = runState();
    // Coding rows follow the text rows: with 5 text fields the first one is row 6. A row of kind 0
    // ends the list.
    for (int i = std::max(1, rs.TextFieldCount + 1); i < FieldTableRows; ++i) {
        const auto& row = rs.FieldTable[i];
        if (row[0] == Cell(0))
            break;
        // A return in here leaves just this row, and the loop goes on with the next one.
        skipOnFailure([&] {
            const double kind = row[0].toNumber();
            // The comparison with floor turns away fractions, which the cast would cut to a valid
            // kind, and also NaN, which passes both range tests.
            if (kind < 34 || kind > 39 || kind != std::floor(kind))
                return;
            const double window = row[2].toNumber();
            if (window < 1 || window > MaxWindows || window != std::floor(window))
                return;
            const double length = Cell(rs.WindowLength[static_cast<std::size_t>(window)]).toNumber();
            // The cover is 240 twips high for each character of its window, so a length of 10
            // gives 2400.
            m_report->object(QString::fromLatin1(coverName(static_cast<int>(kind)))).setHeight(240 * length);
        });
    }
}

void PreCevap::Form_Resize() {
    FormWidget* f = form();
    if (!f)
        return;
    const int strip = Twips::toPixels(StripHeight);
    if (m_strip)
        m_strip->setGeometry(0, 0, f->width(), strip);
    // The viewer gets what the strip leaves; a form lower than the strip gives height 0, not a
    // negative one.
    if (m_viewer)
        m_viewer->setGeometry(0, strip, f->width(), std::max(0, f->height() - strip));
}

void PreCevap::Form_Unload() {
    // The report lets go of the rows as well, so that the file is really closed until the next load.
    if (m_report)
        m_report->bind(std::make_shared<NoRecords>());
    // The report object itself stays in m_report, and the next Form_Load binds and lays it out
    // again.
    m_records.reset();
    m_db.reset();
}

void PreCevap::Picture2_Click(int index) {
    if (index == 7) {
        unload();
        return;
    }
    if (index != 4)
        return;

    RunState& rs = runState();
    // Each print starts from upright, whatever the last one used. The dialog's choices are read
    // from the run state after it closes, and a cancel returns before the report is touched.
    rs.PrinterOrientation = 1;
    WindowHost::instance().showModal(WindowNames::PrinterSetup, form());
    if (rs.PrintCancelled != 0)
        return;

    CevapKagit2& report = ensureReport();
    skipOnFailure([&] {
        report.selectPrinter(rs.PrinterDriverName, rs.PrinterDeviceName.toText(), rs.PrinterPort.toText());
    });
    skipOnFailure(
        [&] { report.setOrientation(static_cast<int>(roundHalfEven(rs.PrinterOrientation.toNumber()))); });
    if (m_viewer)
        m_viewer->refresh();
    // A last page of 32767 leaves the range unset; any other value limits the print to the first
    // and last page given.
    std::optional<PageRange> range;
    if (rs.PrintLastPage != 32767)
        range = PageRange{rs.PrintFirstPage, rs.PrintLastPage};
    printSheets(rs.PrintCopies, range);
}

void PreCevap::printSheets(int copies, std::optional<PageRange> range) {
    CevapKagit2& report = ensureReport();
    // The report's own printer comes first, then the service's current one. If both are missing
    // the name stays empty, and the message below leaves it out.
    QString device = report.printerName();
    if (device.isEmpty()) {
        if (const std::optional<PrinterEntry> current = printers().currentPrinter())
            device = current->deviceName;
    }

    // Printing formats the sheets again, so an overflow is told anew even if the preview has
    // already warned.
    report.layout().forgetCapacityReports();
    m_overflowSheet.reset();
    m_overflowTold = false;

    // The queue makes the copies; the engine draws each sheet once, in one vector job.
    PrintOutcome drawn;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const JobResult sent =
        printers().print({device, report.orientation(), copies, JobTitle}, [&](QPrinter& printer) {
            // The result is kept outside the callback because print() returns just a JobResult,
            // while the failure text is in the outcome.
            drawn = report.printTo(printer, 1, false, range);
            return drawn.ok;
        });
    QGuiApplication::restoreOverrideCursor();

    if (sent == JobResult::NoPrinter) {
        dialogs().message(
            form(),
            device.isEmpty()
                ? QStringLiteral("Yazıcı bulunamadı; cevap kağıtları yazdırılamadı.")
                : QStringLiteral("Yazıcı bulunamadı: %1. Cevap kağıtları yazdırılamadı.").arg(device));
    } else if (sent == JobResult::Failed) {
        // The engine's own text is used when drawing failed. A queue that refuses the job before
        // or after drawing leaves no such text, and the general message names the printer.
        dialogs().message(
            form(),
            !drawn.ok && !drawn.message.isEmpty()
                ? drawn.message
                : QStringLiteral("Cevap kağıtları yazdırılamadı: %1 yazıcısı işi kabul etmedi.").arg(device));
    }
    // Told here at once; the call queued by sheetOverflowed during the job then finds
    // m_overflowTold set and returns.
    showCapacityWarning();
}

// The layout calls this while formatting. The first sheet is kept and later ones are ignored until
// the next load or print.
void PreCevap::sheetOverflowed(int sheetNumber) {
    if (m_overflowTold || m_overflowSheet)
        return;
    m_overflowSheet = sheetNumber;
    // The engine is formatting a page now; the message waits until it is done.
    if (FormWidget* f = form())
        QMetaObject::invokeMethod(f, handler([this] { showCapacityWarning(); }), Qt::QueuedConnection);
}

void PreCevap::showCapacityWarning() {
    if (!m_overflowSheet || m_overflowTold || (m_report && m_report->formatting()))
        return;
    // Set before the message opens, because a modal dialog runs an event loop in which a queued
    // call could otherwise show it a second time.
    m_overflowTold = true;
    const int sheet = *m_overflowSheet;
    dialogs().message(form(), SheetLayout::capacityMessage(sheet));
}

} // namespace brelunda
