/*
 * Lists the system's printers and sends print jobs through the CUPS client tools. Qt supplies
 * names and models, while lpstat supplies device addresses and queue state. A job is checked
 * against the queue, painted into a temporary PDF and then handed to lp, whose exit code decides
 * the result. One service object, made on first use and replaceable, remembers the selected
 * printer and the orientation for the whole run.
 */
#include "PrinterService.h"

#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace brelunda {
namespace {

// The defaults stand for a tool that did not start or was stopped for taking too long. A true ran
// means a normal end, not success; that is for exitCode to tell.
struct ToolRun {
    bool ran = false;
    int exitCode = -1;
    QString output;
};

// Runs a CUPS client tool in the C locale, so that its output reads the same everywhere.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    // Gives the tool an end of input, so that it cannot sit waiting for someone to type.
    process.closeWriteChannel();
    // This blocks the caller for up to two minutes. After that the tool is killed and the wait
    // collects it before the QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.ran = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

// Device URIs of the CUPS queues ("device for NAME: URI" lines of lpstat -v).
QHash<QString, QString> deviceUris() {
    QHash<QString, QString> uris;
    const ToolRun run = runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    const QString prefix = QStringLiteral("device for ");
    for (const QString& line : run.output.split(u'\n')) {
        if (!line.startsWith(prefix))
            continue;
        // Looks for a colon followed by a space, so the colons inside a URI do not count. In
        // "device for Lab: X" it is at 14, after a prefix of 11, which gives the name Lab and the
        // value X.
        const qsizetype colon = line.indexOf(QStringLiteral(": "), prefix.size());
        if (colon > 0)
            uris.insert(line.mid(prefix.size(), colon - prefix.size()), line.mid(colon + 2).trimmed());
    }
    return uris;
}

PrinterEntry entryOf(const QPrinterInfo& info, const QHash<QString, QString>& uris) {
    // An instance "queue/instance" prints through its queue's device.
    const QString queue = info.printerName().section(u'/', 0, 0);
    // Without lpstat the queue is still reached through the local scheduler.
    const QString port = uris.value(queue, QStringLiteral("ipp://localhost/printers/") + queue);
    // The name keeps its instance part, because select() and print() look printers up by it.
    return {info.printerName(), info.makeAndModel(), port};
}

// A queue that is paused or rejects jobs would keep or drop the sheets without a word.
bool queueTakesJobs(const QString& deviceName) {
    const QString queue = deviceName.section(u'/', 0, 0);
    const ToolRun run =
        runTool(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue, QStringLiteral("-a"), queue});
    // Without an answer from lpstat the job goes ahead, and lp has the last word.
    if (!run.ran)
        return true;
    // The wording is matched as it stands in the C locale that runTool sets. The spaces keep
    // "disabled" from matching inside a longer word.
    return !run.output.contains(QStringLiteral(" disabled ")) &&
           !run.output.contains(QStringLiteral("not accepting"));
}

class CupsPrinters : public PrinterService {
public:
    std::vector<PrinterEntry> installedPrinters() override {
        // Asked once for the whole list, since each call starts a process.
        const QHash<QString, QString> uris = deviceUris();
        std::vector<PrinterEntry> out;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            out.push_back(entryOf(info, uris));
        return out;
    }

    std::optional<PrinterEntry> currentPrinter() override {
        const QString name = m_selected.isEmpty() ? QPrinterInfo::defaultPrinterName() : m_selected;
        if (name.isEmpty())
            return std::nullopt;
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // A selected printer that has since been removed gives no printer; it does not fall back
        // to the default one.
        if (info.isNull())
            return std::nullopt;
        return entryOf(info, deviceUris());
    }

    bool select(const QString& deviceName) override {
        // A refused name leaves the earlier selection in place.
        if (deviceName.isEmpty() || QPrinterInfo::printerInfo(deviceName).isNull())
            return false;
        m_selected = deviceName;
        return true;
    }

    int orientation() override { return m_orientation; }

    bool setOrientation(int orientation) override {
        // The value is one setting for the service and is not tied to a printer. print() takes its
        // orientation from the job instead.
        if ((orientation != 1 && orientation != 2) || !currentPrinter())
            return false;
        m_orientation = orientation;
        return true;
    }

    JobResult print(const PrintJob& job, const std::function<bool(QPrinter&)>& paint) override {
        if (job.deviceName.isEmpty() || QPrinterInfo::printerInfo(job.deviceName).isNull())
            return JobResult::NoPrinter;
        if (!queueTakesJobs(job.deviceName))
            return JobResult::Failed;
        // The pages go to the queue as one PDF handed to lp, whose answer tells whether the
        // scheduler took the job (Qt's own CUPS hand-over drops that answer).
        QTemporaryDir dir;
        if (!dir.isValid())
            return JobResult::Failed;
        const QString file = dir.filePath(QStringLiteral("job.pdf"));
        {
            // The inner block destroys the printer before lp opens the file.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setDocName(job.title);
            // Full page with zero margins puts the origin at the paper's corner, so the report's
            // positions count from the edge.
            printer.setFullPage(true);
            printer.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4),
                            job.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(0, 0, 0, 0)));
            // A failed drawing returns before lp is started, so no part of the job reaches the
            // queue.
            if (!paint(printer) || printer.printerState() == QPrinter::Error)
                return JobResult::Failed;
        }
        // A copy count below 1 becomes 1, and "--" ends the options so that the path is read as a
        // file.
        const ToolRun run =
            runTool(QStringLiteral("lp"), {QStringLiteral("-d"), job.deviceName, QStringLiteral("-n"),
                                           QString::number(std::max(1, job.copies)), QStringLiteral("-o"),
                                           QStringLiteral("collate=false"), QStringLiteral("-t"), job.title,
                                           QStringLiteral("--"), file});
        // Sent means that lp accepted the request, not that paper has come out.
        return run.ran && run.exitCode == 0 ? JobResult::Sent : JobResult::Failed;
    }

private:
    QString m_selected;
    int m_orientation = 1;
};

// Returns the owning pointer by reference so that setPrinterService can exchange it.
std::unique_ptr<PrinterService>& current() {
    static std::unique_ptr<PrinterService> service = std::make_unique<CupsPrinters>();
    return service;
}

} // namespace

PrinterService& printers() {
    return *current();
}

// The caller owns the previous service and can put it back later. Dropping it destroys it along
// with its selection, and references obtained from printers() before then dangle.
std::unique_ptr<PrinterService> setPrinterService(std::unique_ptr<PrinterService> service) {
    std::unique_ptr<PrinterService> previous = std::move(current());
    current() = std::move(service);
    return previous;
}

} // namespace brelunda
