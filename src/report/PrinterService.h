#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace brelunda {

// One installed printer: device (queue) name, driver name (make and model) and port (device URI).
struct PrinterEntry {
    QString deviceName;
    QString driverName;
    QString port;
};

// One print call: the printer by device name, orientation (1 portrait, 2 landscape), copies (not
// collated) and the job's title.
struct PrintJob {
    QString deviceName;
    int orientation = 1;
    int copies = 1;
    QString title;
};

enum class JobResult {
    Sent,
    NoPrinter, // no printer of that name is installed (none at all, or it was removed)
    Failed,    // the printer or its queue refused the job, or the pages could not be written
};

// The platform's printers and the application's current printer, which is the system's default
// printer until select() makes another one current for the rest of the run. Orientation is 1
// (portrait) or 2 (landscape). Tests replace the service. Never throws.
class PrinterService {
public:
    virtual ~PrinterService() = default;

    // Installed printers in the order the system lists them.
    virtual std::vector<PrinterEntry> installedPrinters() = 0;
    // The current printer; nullopt when none is installed.
    virtual std::optional<PrinterEntry> currentPrinter() = 0;
    // Makes the installed printer of that device name current; false when there is none.
    virtual bool select(const QString& deviceName) = 0;
    virtual int orientation() = 0;
    // Sets the current printer's orientation; false when it refuses (or there is no printer).
    virtual bool setOrientation(int orientation) = 0;

    // Sends one job: A4, full page, zero margins, vector output. `paint` draws every page on the
    // printer it is handed and returns false when it could not.
    virtual JobResult print(const PrintJob& job, const std::function<bool(QPrinter&)>& paint) = 0;
};

PrinterService& printers();
// Replaces the service (tests); returns the previous one.
std::unique_ptr<PrinterService> setPrinterService(std::unique_ptr<PrinterService> service);

} // namespace brelunda
