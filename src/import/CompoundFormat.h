#pragma once

#include <QtGlobal>

namespace brelunda::compound {

// The fixed numbers of the OLE compound file format, shared by the reader and the writers of
// test files.
inline constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"; // 8 bytes
inline constexpr quint32 FreeSector = 0xFFFFFFFF;
inline constexpr quint32 EndOfChain = 0xFFFFFFFE;
inline constexpr quint32 FatSector = 0xFFFFFFFD;
inline constexpr quint32 DifatSector = 0xFFFFFFFC;
inline constexpr quint32 NoStream = 0xFFFFFFFF; // an empty link of the directory tree
inline constexpr int HeaderFatSlots = 109;      // FAT sector numbers in the header itself
inline constexpr int DirEntrySize = 128;
inline constexpr int MiniSectorSize = 64;

} // namespace brelunda::compound
