/*
 * Starts the program: it sets up the Qt application and its fonts, gives WindowHost a way to make
 * each window under its name, shows the start window and runs the event loop, whose result becomes
 * the exit code.
 */
#include "Ana.h"
#include "BarcodeFont.h"
#include "PreCevap.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"
#include "frmPencere2.h"
#include "frmPrinterSetUp.h"

#include <QApplication>
#include <QFont>

using namespace brelunda;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelunda"));
    QApplication::setOrganizationName(QStringLiteral("Brelunda"));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    BarcodeFont::install();

    WindowHost& host = WindowHost::instance();
    // The lambdas build a window when they are called, so registering creates none of them yet.
    host.registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
    host.registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
    host.registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
    host.registerWindow(WindowNames::Preview, [] { return std::make_unique<PreCevap>(); });
    host.registerWindow(WindowNames::PrinterSetup, [] { return std::make_unique<frmPrinterSetUp>(); });
    host.show(WindowNames::Start);
    return app.exec();
}
