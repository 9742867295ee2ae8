// The municipality gazetteer as a source: one XKvn point per municipality, read from
// the text file (one line per municipality after a header line) or from the binary
// file (a fixed header, a count and counted records, in two versions), and written as
// a version-1 binary file. The records are owned by the source and sorted by display
// name, that is by municipality code, when read from text.
#pragma once

#include <string>

#include "XGeoMap.h"

class XError;
class XGeoClass;
class XKvn;

class XKvnFile : public XGeoMap {
 public:
  XKvnFile();
  ~XKvnFile() override;

  // Reads the text file; with detail, the lines that carry the detail figures give
  // their detail records. The source is named after the file. Lines that do not
  // describe a municipality are skipped; a line longer than 1023 characters is read
  // from its first 1023. False (code 3) when the file cannot be opened, false without
  // a report for an empty file; the records read so far stay in the source.
  bool Read(const char* path, bool detail, XError* error = nullptr);
  // Reads a binary file of version 1 or 2, appending its records. False (code 3) when
  // it cannot be opened, (code 7) for a wrong signature, a count of 0 or less, or a
  // record that cannot be read whole; the records read before stay in the source.
  bool ReadBin(const char* path, XError* error = nullptr);
  // Writes every record, in list order, as a version-1 binary file; false (code 3)
  // when the file cannot be created, (code 6) when a write fails.
  bool WriteBin(const char* path, XError* error = nullptr);
  // Lists every record in the class, records staying owned by this source.
  void SetClass(XGeoClass* cls);

  // Byte order of the display names, unsigned, a prefix first.
  static bool NameLess(const std::string& a, const std::string& b);

  std::string FilePath;  // the text file read; empty after a binary file
};
