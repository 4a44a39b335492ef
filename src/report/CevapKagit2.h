#pragma once

#include "Report.h"

#include <memory>

namespace brelunda {

class SheetLayout;

// The answer-sheet report: one AnaKod record per A4 page. Holds the data definition (the 45 AnaKod
// columns, met by position), the five sections and the 273 objects of the details section in
// their collection order, each at the section's top-left corner (every printed object is placed at
// run time). Its details section's format handler is the sheet layout it owns. Sizes in twips.
class CevapKagit2 : public Report {
public:
    static constexpr int DetailsObjectCount = 273;

    CevapKagit2();
    ~CevapKagit2() override;

    SheetLayout& layout() { return *m_layout; }

    ReportSection& Section3;
    ReportObject& Picture1;
    ReportObject& Picture3;
    ReportObject& Picture4;
    ReportObject& Picture5;
    ReportObject& Picture6;
    ReportObject& Picture7;
    ReportObject& Picture8;
    ReportObject& Text31;
    ReportObject& Text32;
    ReportObject& Text33;
    ReportObject& Text34;
    ReportObject& Text35;
    ReportObject& Text36;

private:
    static ReportSection& define(Report& report);

    std::unique_ptr<SheetLayout> m_layout;
};

} // namespace brelunda
