#include "XGeoJsonProfil.h"

#include <algorithm>

#include "XReadWindow.h"

namespace {

// The date of a series entry: YYYYMMDD becomes YYYY-MM-DD; a date holding a '-' and
// one too short for the first mark stay as they are.
std::string EntryDate(std::string date) {
  if (date.find('-') != std::string::npos || date.size() < 6) return date;
  date.insert(6, 1, '-');
  date.insert(4, 1, '-');
  return date;
}

// Walks the array of objects in the text: for each object, pair(key, value) for each
// of its members, then end(). False when the text is no such array or a member cannot
// be read.
template <class PairFn, class EndFn>
bool ForEachObject(const std::string& text, PairFn pair, EndFn end) {
  XReadWindow in(16);
  in.SetText(text.data(), text.size());
  if (in.GetNonBlank() != '[' || in.PeekNonBlank() != '{') return false;
  for (;;) {
    in.GetNonBlank();  // '{'
    if (in.PeekNonBlank() == '}') {
      in.Get();
    } else {
      for (;;) {
        std::string key, value;
        if (!XGeoJson::ReadPair(in, key, value)) return false;
        pair(key, value);
        const int c = in.GetNonBlank();
        if (c == '}') break;
        if (c != ',') return false;
      }
    }
    end();
    const int c = in.GetNonBlank();
    if (c == ']') return true;
    if (c != ',' || in.PeekNonBlank() != '{') return false;
  }
}

}  // namespace

XGeoJsonProfil::XGeoJsonProfil() { MemberTexts = true; }

XGeoJsonProfil::~XGeoJsonProfil() = default;

bool XGeoJsonProfil::ReadMember(const std::string& key, const std::string& value,
                                std::vector<std::string>& list) {
  if (key != "profils") return false;
  std::string type;
  return ForEachObject(
      value,
      [&](const std::string& k, const std::string& v) {
        if (k == "type")
          type = v;
        else if (k == "values")
          ReadValues(v);
      },
      [&]() {
        // Each series starts from no entry: one without "values" adds nothing.
        if (m_Values.size() >= 2) {
          std::string joined = "[";
          for (size_t i = 0; i < m_Values.size(); i++) joined += (i ? "," : "") + m_Values[i];
          list.push_back("Profil_" + type);
          list.push_back(joined + "]");
        }
        m_Values.clear();
        type.clear();
      });
}

size_t XGeoJsonProfil::ReadValues(const std::string& text) {
  m_Values.clear();
  // Date and mean keep their last value from one entry to the next.
  std::string date, mean;
  const bool ok = ForEachObject(
      text,
      [&](const std::string& k, const std::string& v) {
        if (k == "date")
          date = v;
        else if (k == "mean")
          mean = v;
      },
      [&]() {
        if (mean != "null") m_Values.push_back(EntryDate(date) + ":" + mean);
      });
  if (!ok) {
    m_Values.clear();
    return 0;
  }
  std::sort(m_Values.begin(), m_Values.end());
  return m_Values.size();
}
