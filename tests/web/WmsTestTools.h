// Helpers of the WMS layer and dialog tests: a private temporary folder of the test's
// own, the one-colour GetMap answer of wms_canvas.py, layers built by hand, and the
// query values of a logged request.
#pragma once

#include <QString>
#include <QUrlQuery>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestTools.h"
#include "WebTestTools.h"
#include "XWmsServer.h"

namespace wtest {

using vtest::ScopedEnv;

// The system's temporary folder moved into a folder of the test, so that the
// program's private temporary folder holds only what this test leaves there.
class PrivateTemp {
 public:
  PrivateTemp() : env_("TMPDIR", dir_.Path()) {}
  // The names in the program's private temporary folder (none when it was never made).
  QStringList Entries() const {
    QStringList all;
    for (const QString& folder : QDir(Q(dir_.Path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& name : wtest::Entries(dir_.Path() + "/" + folder.toStdString()))
        all << folder + "/" + name;
    return all;
  }

 private:
  vtest::TempDir dir_;
  ScopedEnv env_;
};

// The colour of every pixel that wms_canvas.py answers.
constexpr unsigned kCanvasRgb = 0xFFC81E1Eu;

// A route answering GetMap requests with wms_canvas.py.
inline std::string CanvasRoute(const std::string& path) {
  return R"({"path": ")" + path + R"(", "cgi": {"program": "python3", "args": [")" +
         std::string(VELMOR_TEST_SOURCE) + R"(/wms_canvas.py"]}})";
}

// A layer as the capabilities model lists it: one box, the formats and the styles.
inline XWmsLayer MakeLayer(const std::string& name, const std::string& version,
                           const std::string& kind, const std::string& crs, const XFrame& box,
                           const std::vector<std::string>& styles = {}) {
  XWmsLayer layer;
  layer.Name = name;
  layer.Title = name;
  layer.Version = version;
  layer.Formats = {"image/gif", "image/png"};
  for (const std::string& s : styles) {
    XWmsLayerStyle style;
    style.Name = s;
    layer.Styles.push_back(style);
  }
  XWmsBBox b;
  b.Frame = box;
  b.Kind = kind;
  b.Crs = crs;
  layer.Boxes.push_back(b);
  return layer;
}

// The decoded values of one parameter of a logged query ("+" stays a plus sign).
inline QStringList QueryValues(const std::string& query, const char* name) {
  return QUrlQuery(Q(query)).allQueryItemValues(QString::fromLatin1(name), QUrl::FullyDecoded);
}

}  // namespace wtest

// Texts in the failure messages as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
