// The text forms of polygon contours: MIF REGION, the tab-separated line, the vertex
// listing and the <poly_contour> element, their bytes under a decimal-comma locale,
// and the XML reader's errors (a damaged vertex count never allocates).
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "TestTools.h"
#include "XError.h"
#include "XParserXML.h"
#include "XPolyContour.h"
#include "XPolygone2D.h"

namespace {

// Keeps the last error reported, so that a test can check both its code and its origin.
class CodeSink : public XError {
 public:
  void Error(const char* origin, int c) override {
    // The base class still handles the report; the fields below are an addition to it.
    XError::Error(origin, c);
    where = origin;
    code = c;
  }
  std::string where;
  // Stays 0 when nothing is reported.
  int code = 0;
};

// The ring goes through Union(), so the vertices come back in the sweep's order, from (1,0)
// clockwise, and not from (0,0) as listed here. The expected texts below rely on that.
XPolyContour UnitSquare() {
  XPolyContour p;
  XPolygone2D ring;
  ring.Points = {XPt2D(0, 0), XPt2D(1, 0), XPt2D(1, 1), XPt2D(0, 1)};
  p.Union(ring);
  return p;
}

// Number of contours, number of vertices, then one vertex a line; the first vertex is not repeated
// at the end.
const char* kMif = "REGION 1\n4\n1.00 0.00\n0.00 0.00\n0.00 1.00\n1.00 1.00\n";
// The first vertex as it is, the number of vertices that follow, then each as a step from the one
// before: from (1,0), the step (-1,0) gives (0,0), (0,1) gives (0,1) and (1,0) gives (1,1).
const char* kTxt = "\t1.00\t0.00\t3\t-1.00\t0.00\t0.00\t1.00\t1.00\t0.00";

struct Forms {
  std::string mif, txt, points;
};

// The streams are made inside, so they take the global locale in force at the call; the locale
// test depends on this. The checks are EXPECT_ because ASSERT_ cannot be used in a function that
// returns a value.
Forms WriteForms(const XPolyContour& p) {
  Forms f;
  std::ostringstream mif, txt, points;
  EXPECT_TRUE(p.WriteMif(mif));
  EXPECT_TRUE(p.WriteTxt(txt));
  EXPECT_TRUE(p.WritePoints(points, "P", ';'));
  f.mif = mif.str();
  f.txt = txt.str();
  f.points = points.str();
  return f;
}

TEST(XPolyContourForms, UnitSquareForms) {
  const Forms f = WriteForms(UnitSquare());
  EXPECT_EQ(f.mif, kMif);
  EXPECT_EQ(f.txt, kTxt);
  // Each line holds the label, the contour index, the vertex index, x and y; both indices count
  // from 0.
  EXPECT_EQ(f.points, "P;0;0;1.00;0.00\nP;0;1;0.00;0.00\nP;0;2;0.00;1.00\nP;0;3;1.00;1.00\n");
}

// The streams take the global locale when they are made; the forms do not depend on it.
TEST(XPolyContourForms, SameBytesUnderDecimalCommaLocale) {
  std::locale french;
  try {
    // Throws std::runtime_error when the system does not have this locale.
    french = std::locale("fr_FR.UTF-8");
  } catch (const std::runtime_error&) {
    VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
  }
  const std::locale previous = std::locale::global(french);
  // The C locale is set as well, since printf-like functions read that one and not the stream's.
  std::setlocale(LC_ALL, "fr_FR.UTF-8");
  // Made after the switch, like the streams under test. Without it the test could pass with no
  // decimal comma in force at all.
  std::ostringstream probe;
  probe << 1.5;
  const Forms f = WriteForms(UnitSquare());
  std::ostringstream xml;
  UnitSquare().XmlWrite(xml);
  // The locale belongs to the whole process, so it is put back once the texts are held in strings
  // and before they are compared.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(probe.str(), "1,5");  // the locale is in force
  EXPECT_EQ(f.mif, kMif);
  EXPECT_EQ(f.txt, kTxt);
  EXPECT_EQ(f.points.substr(0, 16), "P;0;0;1.00;0.00\n");
  EXPECT_NE(xml.str().find("<x> 1.00 </x><y> 0.00 </y>"), std::string::npos);
}

TEST(XPolyContourForms, WritersRestoreTheStreamFormat) {
  const XPolyContour p = UnitSquare();
  std::ostringstream out;
  // Differs from both the default of 6 and the writers' 2 decimals, so a writer that reset the
  // stream to its defaults would be noticed too.
  out.precision(9);
  p.WriteMif(out);
  p.XmlWrite(out);
  p.WriteTxt(out);
  EXPECT_EQ(out.precision(), 9);
  EXPECT_FALSE(out.flags() & std::ios_base::fixed);
  p.WritePoints(out, "P", ';');  // leaves fixed notation with 2 decimals
  EXPECT_EQ(out.precision(), 2);
  EXPECT_TRUE(out.flags() & std::ios_base::fixed);
}

TEST(XPolyContourForms, WriteTxtSkipsContoursWithoutVertices) {
  // Contours without vertices stand first and between the others, so neither place may leave a
  // stray field.
  XPolyContour p;
  p.AddContour({}, 0);
  p.AddContour({XPt2D(1, 2), XPt2D(3, 5)}, 0);
  p.AddContour({}, 1);
  p.AddContour({XPt2D(7, 8)}, 1);
  std::ostringstream out;
  EXPECT_TRUE(p.WriteTxt(out));
  // The first contour is (1,2), one more vertex, and the step (2,3) to (3,5). The last has a
  // single vertex, (7,8), and so a count of 0 and no step.
  EXPECT_EQ(out.str(), "\t1.00\t2.00\t1\t2.00\t3.00\t1\t7.00\t8.00\t0");
}

TEST(XPolyContourForms, WritersReportAFailedStream) {
  const XPolyContour p = UnitSquare();
  std::ostringstream out;
  out.setstate(std::ios_base::badbit);
  EXPECT_FALSE(p.WriteMif(out));
  EXPECT_FALSE(p.WriteTxt(out));
  EXPECT_FALSE(p.XmlWrite(out));
  EXPECT_FALSE(p.WritePoints(out, "P", ';'));
}

TEST(XPolyContourForms, XmlWriteAndReadBack) {
  XPolyContour p;
  // The hole value 7 is neither 0 nor 1, which shows whether the number itself survives the round
  // trip or just its truth value.
  p.AddContour({XPt2D(2.5, 7.25), XPt2D(1.234, -3.456), XPt2D(0, 1)}, 7);
  p.AddContour({XPt2D(0, 0), XPt2D(1, 0), XPt2D(1, 1)}, 0);
  std::ostringstream out;
  ASSERT_TRUE(p.XmlWrite(out));
  const std::string xml = out.str();
  EXPECT_EQ(xml.substr(0, xml.find("<x>", 0)),
            "<poly_contour>\n<contour>\n<hole> 7 </hole>\n"
            "<nb_pt> 3 </nb_pt>\n");
  EXPECT_NE(xml.find("\n<x> 2.50 </x><y> 7.25 </y>\n"), std::string::npos);

  // An outside check that the text is well-formed XML; without xmllint the rest of the test still
  // runs.
  if (vtest::HaveOracle("xmllint")) {
    vtest::TempDir dir;
    ASSERT_TRUE(vtest::WriteFile(dir.File("p.xml"), xml));
    EXPECT_EQ(vtest::RunProgram({"xmllint", "--noout", dir.File("p.xml")}).status, 0);
  }

  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer(xml));
  XPolyContour back;
  ASSERT_TRUE(back.XmlRead(parser));
  ASSERT_EQ(back.NbContour(), 2u);
  std::vector<XPt2D> pts;
  bool hole = false;
  ASSERT_TRUE(back.GetContour(0, pts, hole));
  EXPECT_TRUE(hole);
  EXPECT_EQ(back.HoleValue(0), 7);  // kept as read
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0], XPt2D(2.5, 7.25));
  EXPECT_EQ(pts[1], XPt2D(1.23, -3.46));  // two decimals only
  // With two contours the valid indices are 0 and 1; index 2 is refused through the return value.
  EXPECT_FALSE(back.GetContour(2, pts, hole));
}

TEST(XPolyContourForms, XmlReadErrors) {
  // Builds a contour with three x, the given number of y and any text as its count, so the count
  // can disagree with the coordinates.
  auto contour = [](const std::string& count, int ys) {
    std::string s = "<contour><hole> 0 </hole><nb_pt> " + count + " </nb_pt>";
    for (int i = 0; i < 3; ++i) s += "<x> 1 </x>";
    for (int i = 0; i < ys; ++i) s += "<y> 2 </y>";
    return s + "</contour>";
  };
  const std::string good = contour("3", 3);
  struct Case {
    const char* name;
    std::string xml;
    int code;
    // Contours read before the damaged one stay in the polygon; the damaged one adds nothing.
    uint32_t contoursKept;
  };
  const std::vector<Case> cases = {
      {"no element", "<other>" + good + "</other>", XErrFormat, 0},
      {"two y of three", "<poly_contour>" + good + contour("3", 2) + "</poly_contour>",
       XErrCoherence, 1},
      {"negative count", "<poly_contour>" + contour("-1", 3) + "</poly_contour>", XErrCoherence, 0},
      {"huge count", "<poly_contour>" + good + contour("2147483647", 3) + "</poly_contour>",
       XErrCoherence, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XParserXML parser;
    ASSERT_TRUE(parser.ParseBuffer(c.xml));
    XPolyContour p;
    // A new sink for each case, so a code left by the case before cannot pass for this one's.
    CodeSink sink;
    EXPECT_FALSE(p.XmlRead(parser, 0, &sink));
    EXPECT_EQ(sink.code, c.code);
    EXPECT_EQ(sink.where, "XPolyContour::XmlRead");
    EXPECT_EQ(p.NbContour(), c.contoursKept);
  }
  // The read appends to what is there.
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<poly_contour>" + good + "</poly_contour>"));
  XPolyContour p = atest::MakePolygon({{XPt2D(0, 0), XPt2D(1, 0), XPt2D(1, 1)}});
  EXPECT_TRUE(p.XmlRead(parser));
  EXPECT_EQ(p.NbContour(), 2u);
}

}  // namespace
