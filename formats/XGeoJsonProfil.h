// A GeoJSON source whose Features carry time series in a member "profils", an array
// of series {"type": T, "values": [{"date": D, "mean": M}, ...]}. Each series of at
// least two values becomes one attribute "Profil_T" whose value lists the entries
// "date:mean" in ascending order, the dates written YYYY-MM-DD, between brackets and
// separated by commas. Reading is that of XGeoJson otherwise.
#pragma once

#include <string>
#include <vector>

#include "XGeoJson.h"

class XGeoJsonProfil : public XGeoJson {
 public:
  // An empty source as XGeoJson's, that hands its members to ReadMember.
  XGeoJsonProfil();
  ~XGeoJsonProfil() override;

  // The member "profils": appends one attribute per series of at least two values.
  // False, and nothing more appended, for another key or a value that is not an
  // array of series; the series read before a broken one stay.
  bool ReadMember(const std::string& key, const std::string& value,
                  std::vector<std::string>& list) override;
  // Reads the array of values of one series into the entry list: those whose mean is
  // not null, dates of digits only written YYYY-MM-DD (a date of fewer than six
  // characters is kept as it stands), sorted as texts. The number of entries; 0, and
  // the list emptied, when the text is no such array.
  size_t ReadValues(const std::string& text);

  // The entries of the series being read.
  const std::vector<std::string>& Values() const { return m_Values; }

 private:
  std::vector<std::string> m_Values;
};
