#pragma once

#include <QByteArray>
#include <QString>

namespace brelunda {

// A version-4 compound file (4096-byte sectors) holding `data` as its one stream `name`, padded
// to the mini-stream cut-off so that it is always a regular stream. Its layout, which tests that
// damage a file on purpose rely on: sector 0 (and on for large data) the FAT, then one directory
// sector (root entry, then the stream's entry), then the stream's sectors in order.
QByteArray singleStreamFile(const QString& name, const QByteArray& data);

} // namespace brelunda
