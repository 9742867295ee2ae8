#include "XKvnFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "XEndian.h"
#include "XError.h"
#include "XGeoClass.h"
#include "XKvn.h"
#include "XPath.h"

namespace {

// Header of the binary file: a signature of 11 bytes (10 characters and a zero), nine
// reserved bytes, then the record count.
constexpr size_t kHeaderSize = 20;
constexpr size_t kSignatureSize = 11;
const char kSignature1[kSignatureSize + 1] = "__KVNBIN__";
const char kSignature2[kSignatureSize + 1] = "__KVNBIN2_";

// Lines are read through a buffer of this size: at most 1023 characters of a line
// count, the rest of a longer line is skipped.
constexpr std::streamsize kLineBuffer = 1024;

// Reads the next line into buffer, keeping its first kLineBuffer - 1 characters and
// skipping the rest; false at the end of the file.
bool NextLine(std::istream& in, char* buffer) {
  in.getline(buffer, kLineBuffer);
  if (in.bad()) return false;
  if (in.fail()) {
    if (in.gcount() == 0) return false;  // nothing left
    in.clear();                          // the buffer is full: the line goes on
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return true;
}

}  // namespace

XKvnFile::XKvnFile() = default;
XKvnFile::~XKvnFile() = default;

bool XKvnFile::NameLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);  // compares bytes as unsigned
  return c != 0 ? c < 0 : a.size() < b.size();
}

bool XKvnFile::Read(const char* path, bool detail, XError* error) {
  static const char* const origin = "XKvnFile::Read";
  FilePath = path != nullptr ? path : "";
  SetName(XPath().Name(FilePath.c_str()));

  std::ifstream in(FilePath, std::ios::in | std::ios::binary);
  if (!in.is_open()) return XErrorError(error, origin, XErrOpen);
  char line[kLineBuffer];
  if (!NextLine(in, line)) return false;  // the header line; an empty file has none

  while (NextLine(in, line)) {
    XKvn* record = new (std::nothrow) XKvn;
    if (record == nullptr) return XErrorError(error, origin, XErrAlloc);
    if (record->ReadLine(line, detail))
      AddObject(record);
    else
      delete record;
  }
  if (in.bad()) return XErrorError(error, origin, XErrRead);

  // Sorted by display name; the names are made once, not at every comparison.
  std::vector<std::pair<std::string, XGeoObject*>> keyed;
  keyed.reserve(Objects.size());
  for (XGeoObject* obj : Objects) keyed.emplace_back(obj->Name(), obj);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
  for (size_t i = 0; i < keyed.size(); ++i) Objects[i] = keyed[i].second;
  return true;
}

bool XKvnFile::ReadBin(const char* path, XError* error) {
  static const char* const origin = "XKvnFile::ReadBin";
  std::ifstream in(path != nullptr ? path : "", std::ios::in | std::ios::binary);
  if (!in.is_open()) return XErrorError(error, origin, XErrOpen);

  char header[kHeaderSize];
  if (!in.read(header, kHeaderSize)) return XErrorError(error, origin, XErrFormat);
  int version;
  if (std::memcmp(header, kSignature1, kSignatureSize) == 0)
    version = 1;
  else if (std::memcmp(header, kSignature2, kSignatureSize) == 0)
    version = 2;
  else
    return XErrorError(error, origin, XErrFormat);

  XEndian endian;
  int32_t count = 0;
  if (!endian.Read(&in, true, &count, 4) || count <= 0)
    return XErrorError(error, origin, XErrFormat);
  // Nothing is reserved from the count: a false count ends at the first short record.
  for (int32_t i = 0; i < count; ++i) {
    XKvn* record = new (std::nothrow) XKvn;
    if (record == nullptr) return XErrorError(error, origin, XErrAlloc);
    if (!record->ReadBin(in, version)) {
      delete record;
      return XErrorError(error, origin, XErrFormat);
    }
    AddObject(record);
  }
  return true;
}

bool XKvnFile::WriteBin(const char* path, XError* error) {
  static const char* const origin = "XKvnFile::WriteBin";
  std::ofstream out(path != nullptr ? path : "",
                    std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return XErrorError(error, origin, XErrOpen);

  std::vector<const XKvn*> records;
  for (const XGeoObject* obj : Objects)
    if (const XKvn* record = dynamic_cast<const XKvn*>(obj)) records.push_back(record);
  char header[kHeaderSize] = {};
  std::memcpy(header, kSignature1, kSignatureSize);
  const int32_t count = static_cast<int32_t>(records.size());
  XEndian endian;
  bool ok = out.write(header, kHeaderSize) && endian.Write(&out, true, &count, 4);
  for (size_t i = 0; ok && i < records.size(); ++i) ok = records[i]->WriteBin(out);
  out.close();
  if (!ok || out.fail()) return XErrorError(error, origin, XErrWrite);
  return true;
}

void XKvnFile::SetClass(XGeoClass* cls) { JoinClass(cls); }
