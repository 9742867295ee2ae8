// One municipality of the gazetteer: a point object with its department, commune,
// canton and arrondissement numbers, its administrative status, its name and, when the
// text file gives them, its detail figures. Records come from one line of the text
// file or one record of the binary file; XKvnFile reads and writes whole files.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "XGeoPoint.h"

// The detail figures of a municipality, as the text file gives them.
struct XKvnDetail {
  uint16_t Population = 0;  // hundreds of inhabitants
  uint32_t Area = 0;        // hectares
  uint32_t XLambertZone = 0;
  uint32_t YLambertZone = 0;
  uint32_t XLambert93 = 0;
  uint32_t YLambert93 = 0;
  int32_t LongitudeMilligrade = 0;
  int32_t LatitudeMilligrade = 0;
  int32_t LongitudeDms = 0;  // degrees, minutes and seconds packed into one number
  int32_t LatitudeDms = 0;
  int32_t ZMinimum = 0;
  int32_t ZMaximum = 0;
  int32_t ZChiefTown = 0;
  std::string Text;  // the last word of the line, kept but never shown
};

class XKvn : public XGeoPoint2D {
 public:
  // Department codes of Corsica; other values above 100 are overseas departments
  // stored as their number minus 800 (171 for 971).
  static constexpr uint8_t Corsica2A = 201;
  static constexpr uint8_t Corsica2B = 202;
  // Longest name a record keeps.
  static constexpr size_t MaxName = 63;

  XKvn();
  ~XKvn() override;

  // The municipality code: 20000 + commune in Corsica, 80000 + 100 x department +
  // commune overseas, else 1000 x department + commune (75056 for Paris).
  uint32_t InseeCode() const;
  // "2A", "2B", else the department number (overseas: plus 800) on at least 2 digits.
  std::string DepCode() const;
  // The commune number on five digits whose first ones are the department code, a
  // blank, then the name ("75056 Paris", "2A004 Ajaccio", "97411 Saint-Denis").
  std::string Name() const override;
  // The name, then the department code in parentheses ("Ajaccio (2A)").
  std::string NameWithDep() const;
  // (status - 1) / 4: 0 for the prefectures and above, 1 for the other communes.
  uint16_t Importance() const override;
  // Appends the 6 identity pairs, and the 13 detail pairs when there is a detail
  // record, to the list; true.
  bool ReadAttributes(std::vector<std::string>& list) const override;

  // Fills the record from one line of the text file (see the source for its layout);
  // with detail, a line that goes on after the position also gives the detail record.
  // False for a line that does not describe a municipality.
  bool ReadLine(const char* line, bool detail);
  // One record of the binary file, version 1 or 2; true when the record was read
  // whole and is valid.
  bool ReadBin(std::istream& in, int version);
  // The record in the binary layout of version 1; true when the stream is still good.
  bool WriteBin(std::ostream& out) const;

  // The text of a status code; "" outside 1 to 6.
  static std::string StatusText(uint8_t status);

  uint8_t Department = 0;
  uint8_t Canton = 0;
  uint8_t Status = 0;
  uint8_t Arrondissement = 0;
  uint16_t Commune = 0;
  std::string MunicipalityName;  // Latin-1, at most 63 characters
  std::unique_ptr<XKvnDetail> Detail;

 private:
  // The department as the attribute list shows it: two digits below 10, nothing for
  // 100, the full number overseas.
  std::string DepartmentAttribute() const;
  void SetPoint(double x, double y);
};
