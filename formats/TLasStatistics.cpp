// The statistics report of a LAS file: its header, the extent, GPS times, dates and
// scan angles of its points and their count by class, written to a text file; and,
// for the analyser's MapInfo pair, the region of the extent and one attribute line.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <locale>
#include <ostream>
#include <string>

#include "TLasFile.h"
#include "TLasZip.h"
#include "XError.h"
#include "XPath.h"

namespace {

// Set between the sections of the report; StatLas prints it four times once the file has opened,
// and once when it has not.
const char kSeparator[] = "===================================================================";

// The labels of the classes 0 to 22 (Windows-1252 text: 0x96 is the en dash).
const char* const kClassLabels[23] = {"0 : Created, Never Classified : ",
                                      "1 : Unclassified : ",
                                      "2 : Ground : ",
                                      "3 : Low Vegetation : ",
                                      "4 : Medium Vegetation : ",
                                      "5 : High Vegetation : ",
                                      "6 : Building : ",
                                      "7 : Low Point (Noise) : ",
                                      "8 : Reserved : ",
                                      "9 : Water : ",
                                      "10 : Rail : ",
                                      "11 : Road Surface : ",
                                      "12 : ",
                                      "13 : Wire \x96 Guard (Shield) : ",
                                      "14 : Wire \x96 Conductor (Phase) : ",
                                      "15 : Transmission Tower : ",
                                      "16 : Wire-Structure Connector : ",
                                      "17 : Bridge Deck : ",
                                      "18 : High Noise : ",
                                      "19 : Overhead Structure : ",
                                      "20 : Ignored Ground : ",
                                      "21 : Snow : ",
                                      "22 : Temporal Exclusion : "};

// The classes of the attribute line, before the sum of the others.
const int kAttributeClasses[] = {0, 1, 2, 3, 4, 5, 6, 9, 17, 64, 65, 66, 67};

// Running extremes and counts of one pass over the points. With no point read, the extents and
// times stay at 0 and the angle range stays inverted, 200 to -200, and the report prints them like
// that.
struct Stats {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
  double gpsMin = 0, gpsMax = 0;
  double angleMin = 200, angleMax = -200;
  uint64_t read = 0;
  uint32_t classes[256] = {};

  // The first point seeds every range, so the initial zeros never enter a result: for points
  // around x = 500000, xmin would otherwise stay 0. After that fmin and fmax drop a NaN operand in
  // favour of the other one, so a single NaN does not spoil a range.
  void Add(double x, double y, double z, double gps, double angle, unsigned cls) {
    if (read == 0) {
      xmin = xmax = x;
      ymin = ymax = y;
      zmin = zmax = z;
      gpsMin = gpsMax = gps;
      angleMin = angleMax = angle;
    } else {
      xmin = std::fmin(xmin, x);
      xmax = std::fmax(xmax, x);
      ymin = std::fmin(ymin, y);
      ymax = std::fmax(ymax, y);
      zmin = std::fmin(zmin, z);
      zmax = std::fmax(zmax, z);
      gpsMin = std::fmin(gpsMin, gps);
      gpsMax = std::fmax(gpsMax, gps);
      angleMin = std::fmin(angleMin, angle);
      angleMax = std::fmax(angleMax, angle);
    }
    read++;
    // The mask keeps the index inside the 256 counters whatever value comes in.
    classes[cls & 255]++;
  }
};

// A date of the report: the ctime text without its line feed.
std::string ReportDate(double gps) {
  // GpsDate may return an empty text, hence the test before back(), which needs at least one
  // character.
  std::string text = TLasFile::GpsDate(gps);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// False does not mean that no report exists: the report file is created before the LAS file is
// opened, and it holds a message when that opening fails, or the figures of the points read so far
// when a read fails.
bool TLasFile::StatLas(const char* lasPath, const char* reportPath, XError* error,
                       std::ostream* region, std::ostream* attributes) {
  // Whatever this object held is given up first. It ends up open on lasPath, since nothing below
  // closes it again.
  Close();
  // Binary mode keeps each line end a single line feed on every platform; an earlier report at
  // this path is replaced.
  std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error) error->Error("TLasFile::StatLas", XErrOpen);
    return false;
  }
  // The classic locale gives a decimal point and no digit grouping whatever the global locale is.
  // With fixed and three decimals, 1234567.5 is written 1234567.500; the stream's default format
  // would give 1.23457e+06.
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(3);
  out << "Statistiques fichier : " << lasPath << "\n" << kSeparator << "\n";
  // Open gets no sink, so its detailed codes are dropped and the caller receives the single open
  // error below, under the origin of Read.
  if (!Open(lasPath, nullptr)) {
    out << "impossible d'analyser le fichier ! Format LAS / LAZ incorrect !\n";
    if (error) error->Error("TLasFile::Read", XErrOpen);
    return false;
  }
  // A reference into the open reader's header: it is used down to the end of the pass, so nothing
  // before that may close the reader.
  const XLasHeader& h = *m_Header;
  // The two names are fixed 32-byte fields that may fill their whole width without a NUL, hence
  // FixedText. The int conversions matter as well: the version and format are byte-sized, and a
  // stream would write them as characters.
  out << "\nDonnees d'entete : \n"
      << "Software : " << FixedText(h.generating_software, 32) << "\n"
      << "SystemID : " << FixedText(h.system_identifier, 32) << "\n"
      << "Global encoding : " << h.global_encoding << "\n"
      << "Version : " << int(h.version_major) << "." << int(h.version_minor) << "\n"
      << "Format des points : " << int(h.point_data_format) << "\n"
      << "Date : " << h.file_creation_day << "/" << h.file_creation_year << "\n"
      << "XMin entete : " << h.min_x << "\n"
      << "XMax entete : " << h.max_x << "\n"
      << "YMin entete : " << h.min_y << "\n"
      << "YMax entete : " << h.max_y << "\n"
      << "ZMin entete : " << h.min_z << "\n"
      << "ZMax entete : " << h.max_z << "\n";

  // One pass over the points. The class and the angle are read as the point's format
  // holds them: 8-bit class and 0.006-degree angle from format 6 on.
  Stats st;
  // The count announced by the header; it is printed beside the number really read, so a pass cut
  // short shows in the report.
  const uint64_t total = PointCount();
  bool readOk = true;
  {
    // Held for the whole pass, because a seek by another thread between two reads would make this
    // loop count the wrong points. The scope ends before the text is written, so that other loads
    // wait no longer than needed.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const TLasZipFunctions& f = TLasZip::Functions();
    const bool extended = Extended();
    // Each read_point refills this same point, so one reference bound before the loop serves for
    // all of them.
    const XLasPoint& p = *m_Point;
    readOk = f.seek_point(m_Reader, 0) == 0;
    for (uint64_t i = 0; readOk && i < total; i++) {
      // A failed read ends the pass without leaving the method: the figures gathered so far are
      // still written, and the error is reported once the file is closed.
      if (f.read_point(m_Reader) != 0) {
        readOk = false;
        break;
      }
      // Coordinates are stored as integers: a raw 12345678 with scale 0.01 and offset 1000 gives
      // 124456.78.
      st.Add(p.X * h.x_scale_factor + h.x_offset, p.Y * h.y_scale_factor + h.y_offset,
             p.Z * h.z_scale_factor + h.z_offset, p.gps_time, PointAngle(p, extended),
             PointClass(p, extended));
    }
  }

  const std::string dateMin = ReportDate(st.gpsMin), dateMax = ReportDate(st.gpsMax);
  out << "\nLecture du fichier : " << lasPath << "\n"
      << kSeparator << "\n"
      << "Nombre de points dans le fichier : " << total << "\n"
      << "Nombre de points lus: " << st.read << "\n"
      << kSeparator << "\n"
      << "Xmin = " << st.xmin << "\n"
      << "Xmax = " << st.xmax << "\n"
      << "Ymin = " << st.ymin << "\n"
      << "Ymax = " << st.ymax << "\n"
      << "Zmin = " << st.zmin << "\n"
      << "Zmax = " << st.zmax << "\n"
      << "GPS Time Min = " << st.gpsMin << "\n"
      << "GPS Time Max = " << st.gpsMax << "\n"
      << "Date Min = " << dateMin << "\n"
      << "Date Max = " << dateMax << "\n"
      << "Angle Min = " << st.angleMin << "\n"
      << "Angle Max = " << st.angleMax << "\n"
      << kSeparator << "\n"
      << "Classifications : \n";
  // The class number is the index in the label table, so its order and this bound must change
  // together. These classes are listed even when their count is 0, while the loop for 23 to 255
  // lists only those that occur.
  for (int c = 0; c < 23; c++) out << kClassLabels[c] << st.classes[c] << "\n";
  out << kSeparator << "\n"
      << "Classifications inconnues : \n";
  for (int c = 23; c < 256; c++)
    if (st.classes[c] != 0) out << c << " : " << st.classes[c] << "\n";

  // The region is one ring of five vertices, from the south-west corner through north-west,
  // north-east and south-east, with the first repeated to close it. Number format here is that of
  // the caller's streams, not the one set on the report.
  if (region != nullptr && attributes != nullptr) {
    *region << "REGION 1\n5\n"
            << st.xmin << " " << st.ymin << "\n"
            << st.xmin << " " << st.ymax << "\n"
            << st.xmax << " " << st.ymax << "\n"
            << st.xmax << " " << st.ymin << "\n"
            << st.xmin << " " << st.ymin << "\n";
    // Starts from all points read and loses each listed class in turn: with 100 points, 60 in
    // class 2, 30 in class 5 and 10 in class 7, the last column is 10. A class listed twice in
    // kAttributeClasses would be subtracted twice and could wrap this unsigned value.
    uint64_t others = st.read;
    *attributes << XPath().Name(lasPath) << "\t" << st.zmin << "\t" << st.zmax << "\t" << st.gpsMin
                << "\t" << st.gpsMax << "\t\"" << dateMin << "\"\t\"" << dateMax << "\"\t"
                << st.angleMin << "\t" << st.angleMax;
    for (int c : kAttributeClasses) {
      *attributes << "\t" << st.classes[c];
      others -= st.classes[c];
    }
    *attributes << "\t" << others << "\n";
  }
  // Closing flushes the buffer, so the test of the stream below also catches a write that fails
  // only at the end. A read failure is reported first, and alone.
  out.close();
  if (!readOk) {
    if (error) error->Error("TLasFile::StatLas", XErrRead);
    return false;
  }
  if (!out) {
    if (error) error->Error("TLasFile::StatLas", XErrWrite);
    return false;
  }
  return true;
}
