#include "Ana.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"
#include "frmPencere2.h"

#include <QApplication>
#include <QFont>

using namespace brelunda;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelunda"));
    QApplication::setOrganizationName(QStringLiteral("Brelunda"));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));

    WindowHost& host = WindowHost::instance();
    host.registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
    host.registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });
    host.registerWindow(WindowNames::Step2, [] { return std::make_unique<frmPencere2>(); });
    host.show(WindowNames::Start);
    return app.exec();
}
