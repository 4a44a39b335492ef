// Feeds arbitrary bytes to the workbook layer as an .xls file and reads back every name and cell.
// Anything may be refused with a DbError; nothing may crash, hang or leak.
#include "DbError.h"
#include "Workbook.h"

#include <cstddef>
#include <cstdint>

using namespace brelunda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto book = Workbook::fromBytes(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
        qsizetype sum = 0;
        for (int c = 0; c < book->columnCount(); ++c)
            sum += book->columnName(c).size() + book->isTextColumn(c);
        const int records = qMin(book->recordCount(), 4096);
        for (int r = 0; r < records; ++r) {
            if (book->recordIsEmpty(r))
                continue;
            for (int c = 0; c < book->columnCount(); ++c)
                sum += book->cell(r, c).text.size();
        }
        book->columnPosition(QStringLiteral("Barkod"));
        return sum < 0;
    } catch (const DbError&) {
        return 0;
    }
}
