#include "MifMidTestTools.h"

#include <cstdio>

#include "TestTools.h"
#include "XGeoVector.h"
#include "XMifMid.h"
#include "XMifMidVector.h"
#include "XPath.h"

namespace ftest {

void MifMidFixture::SetUp() {
  m_Saved = XPathSeparator;
  XPathSeparator = '/';
}

void MifMidFixture::TearDown() { XPathSeparator = m_Saved; }

std::string MifHeader(const std::vector<std::string>& columns, const std::string& delimiter) {
  std::string s = "Version 300\nCharset \"WindowsLatin1\"\n";
  if (!delimiter.empty()) s += "Delimiter \"" + delimiter + "\"\n";
  s += "CoordSys Earth Projection 1, 104\nColumns " + std::to_string(columns.size()) + "\n";
  for (const std::string& c : columns) s += "  " + c + "\n";
  return s + "Data\n\n";
}

std::string WriteMifPair(const std::string& dir, const std::string& name, const std::string& mif,
                         const char* mid) {
  const std::string path = dir + "/" + name + ".mif";
  vtest::WriteFile(path, mif);
  if (mid) vtest::WriteFile(dir + "/" + name + ".mid", mid);
  return path;
}

std::string DumpMifObjects(XMifMid& source) {
  std::string out;
  char number[64];
  for (XGeoObject* o : source.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(v);
    switch (v->TypeVector()) {
      case XGeoVectorPoint2D:
        out += "P";
        break;
      case XGeoVectorLine2D:
        out += "L";
        break;
      case XGeoVectorMLine2D:
        out += "ML";
        break;
      case XGeoVectorMPoly2D:
        out += "MP";
        break;
      default:
        out += "?";
    }
    out += " r" + (m ? std::to_string(m->m_Row) : std::string("?"));
    if (!v->LoadGeom()) {
      out += " unloadable\n";
      continue;
    }
    out += " ";
    if (v->Parts()) {
      for (uint32_t p = 0; p < v->NbPart(); p++)
        out += (p ? "," : "") + std::to_string(v->Parts()[p]);
    } else {
      out += "-";
    }
    out += " ";
    for (uint32_t i = 0; i < v->NbPt(); i++) {
      const XPt2D pt = v->Pt(i);
      std::snprintf(number, sizeof number, "%s%.17g %.17g", i ? "," : "", pt.X, pt.Y);
      out += number;
    }
    out += "\n";
    v->Unload();
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string OgrMifFromCsv(const std::string& dir, const std::string& name, const std::string& csv,
                          const std::string& csvt, const std::vector<std::string>& extra) {
  vtest::WriteFile(dir + "/" + name + ".csv", csv);
  vtest::WriteFile(dir + "/" + name + ".csvt", csvt);
  const std::string mif = dir + "/" + name + ".mif";
  std::vector<std::string> args = {"ogr2ogr",
                                   "-f",
                                   "MapInfo File",
                                   "-dsco",
                                   "FORMAT=MIF",
                                   "-lco",
                                   "ENCODING=CP1252",
                                   mif,
                                   dir + "/" + name + ".csv",
                                   "-oo",
                                   "GEOM_POSSIBLE_NAMES=WKT",
                                   "-oo",
                                   "KEEP_GEOM_COLUMNS=NO"};
  args.insert(args.end(), extra.begin(), extra.end());
  const vtest::ProgramResult run = vtest::RunProgram(args);
  if (run.status != 0) {
    std::fprintf(stderr, "ogr2ogr: %s\n", run.err.c_str());
    return "";
  }
  return mif;
}

}  // namespace ftest
