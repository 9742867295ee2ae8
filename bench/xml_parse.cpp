// Times the XML reader on a 50 MB KML-like document (200,000 placemarks): parsing,
// collecting the placemarks and reading every coordinates text; and times
// "xmllint --noout" on the same file. Each side runs in its own child process so that
// the peak memory of each is measured alone (wait4). Then the hostile documents: the
// refusal of 100,000 nested and 100,000 stray end tags, and the joining of a text
// split into 100,000 and 200,000 pieces (which must grow linearly).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "XParserXML.h"

namespace {

// Steady clock, so a change of the system time cannot distort an interval; only differences
// between two readings mean anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The placemarks fill rows of 1000, 0.001 degree apart: i = 1234 gives x = 2.0 + 234 * 0.001 =
// 2.234 and y = 48.0 + 1 * 0.001 = 48.001.
void WriteDocument(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary);
  // The declared encoding must agree with the raw bytes \xE9 and \xE7 written below, which are
  // single ISO-8859-1 characters and would be malformed as UTF-8.
  out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>bench</name>\n";
  char line[512];
  for (int i = 0; i < count; i++) {
    double x = 2.0 + (i % 1000) * 0.001, y = 48.0 + (i / 1000) * 0.001;
    // snprintf returns the length the whole record needs, even when it truncates, and out.write
    // trusts that n: a longer record template must still fit in line.
    int n =
        std::snprintf(line, sizeof line,
                      "<Placemark id=\"p%d\">\n  <name>Objet %d</name>\n"
                      "  <description>Route d\xE9partementale, tron\xE7on %d</description>\n"
                      "  <LineString><coordinates>%.6f,%.6f,0 %.6f,%.6f,0 %.6f,%.6f,0 "
                      "%.6f,%.6f,0</coordinates></LineString>\n</Placemark>\n",
                      i, i, i, x, y, x + 0.0001, y + 0.0002, x + 0.0003, y + 0.0001, x + 0.0004, y);
    out.write(line, n);
  }
  out << "</Document>\n</kml>\n";
}

// status is the exit code, and stays negative when there is none to report.
struct Measure {
  double seconds = 0.;
  long maxRssKb = 0;
  int status = -1;
};

// Our reader, in a forked child; the child sends its three times through a pipe.
Measure RunOurs(const std::string& path, double times[3], size_t& placemarks, size_t& bytes) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  // Taken before the fork, so the total also covers process creation and exit and exceeds the sum
  // of the child's three times.
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double t0 = Now();
    XParserXML parser;
    bool ok = parser.Parse(path);
    double t1 = Now();
    // Each item is a parser rooted at its own Placemark, which is why the path read below starts
    // at /Placemark and not at /kml.
    std::vector<XParserXML> items;
    parser.FindAllSubParser("/kml/Document/Placemark", items);
    double t2 = Now();
    size_t total = 0;
    for (XParserXML& item : items)
      total += item.ReadNode("/Placemark/LineString/coordinates").size();
    double t3 = Now();
    // The counts travel as doubles beside the times, so one fixed-size write carries everything;
    // integers of this size are exact in a double.
    double out[5] = {t1 - t0, t2 - t1, t3 - t2, double(items.size()), double(total)};
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(2);
    // _exit skips the destructors and does not flush stdio buffers inherited from the parent,
    // which would otherwise print the parent's pending output twice.
    _exit(ok ? 0 : 3);
  }
  // With the parent's copy of the write end closed, a child that dies early gives end of file;
  // left open, the read below would block forever.
  close(fds[1]);
  double in[5] = {0, 0, 0, 0, 0};
  if (read(fds[0], in, sizeof in) != sizeof in) std::fprintf(stderr, "no result from the child\n");
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = Now() - start;
  m.maxRssKb = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (int i = 0; i < 3; i++) times[i] = in[i];
  placemarks = size_t(in[3]);
  bytes = size_t(in[4]);
  return m;
}

// Seconds to parse the document (best of three), and whether the parser accepted it.
double ParseSeconds(const std::string& doc, bool* accepted) {
  // Parser construction is inside the timed span, its destruction outside; accepted keeps the
  // answer of the last run.
  double best = 1e9;
  for (int run = 0; run < 3; run++) {
    const double start = Now();
    XParserXML parser;
    *accepted = parser.ParseBuffer(doc);
    best = std::min(best, Now() - start);
  }
  return best;
}

void HostileDocuments() {
  std::string nested, stray = "<a>";
  for (int i = 0; i < 100000; i++) nested += "<x>";
  for (int i = 0; i < 100000; i++) stray += "</x>";
  bool accepted = false;
  const double tNested = ParseSeconds(nested, &accepted);
  std::printf("100,000 nested elements refused (%s): %.4f s (target < 1 s)\n",
              accepted ? "NOT refused" : "ok", tNested);
  const double tStray = ParseSeconds(stray, &accepted);
  std::printf("100,000 stray end tags refused (%s): %.4f s (target < 1 s)\n",
              accepted ? "NOT refused" : "ok", tStray);
  double t[2];
  for (int k = 0; k < 2; k++) {
    std::string doc = "<a>";
    // Each round adds two pieces of text, "xy" and "z", kept apart by an element and a comment:
    // 50,000 rounds make 100,000 pieces, then 100,000 make 200,000. Linear joining gives a ratio
    // near 2, quadratic near 4.
    for (int i = 0; i < 50000 * (k + 1); i++) doc += "xy<b/>z<!-- c -->";
    doc += "</a>";
    t[k] = ParseSeconds(doc, &accepted);
  }
  std::printf(
      "text in 100,000 pieces: %.4f s; in 200,000: %.4f s (target < 1 s; ratio %.2f, "
      "target below 3: linear)\n",
      t[0], t[1], t[1] / t[0]);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp";
  std::string path = dir + "/velmor_bench_placemarks.kml";
  const int count = 200000;
  WriteDocument(path, count);
  // Opened at the end, so tellg is the file size.
  std::ifstream size(path, std::ios::binary | std::ios::ate);
  std::printf("document: %s, %.1f MB, %d placemarks\n", path.c_str(), double(size.tellg()) / 1e6,
              count);

  // Best of three for each side.
  Measure ours, lint;
  double times[3] = {0, 0, 0}, best[3] = {1e9, 1e9, 1e9};
  size_t placemarks = 0, bytes = 0;
  for (int run = 0; run < 3; run++) {
    Measure m = RunOurs(path, times, placemarks, bytes);
    // The first run is always taken, since ours.seconds starts at 0 and no time would beat it. The
    // three phase times are copied from the fastest run as a whole, not minimised one by one.
    if (run == 0 || m.seconds < ours.seconds) {
      ours = m;
      for (int i = 0; i < 3; i++) best[i] = times[i];
    }
    BenchMeasure r = BenchRun({"xmllint", "--noout", path});
    Measure l{r.seconds, r.peakKb, r.status};
    if (run == 0 || l.seconds < lint.seconds) lint = l;
  }
  std::remove(path.c_str());

  std::printf(
      "velmor: parse %.3f s, placemarks %.3f s, coordinates %.3f s, total %.3f s, peak %.1f MB"
      " (%zu placemarks, %zu coordinate bytes, status %d)\n",
      best[0], best[1], best[2], ours.seconds, ours.maxRssKb / 1024., placemarks, bytes,
      ours.status);
  if (lint.status < 0) {
    std::printf("xmllint: not available\n");
    return 0;
  }
  std::printf("xmllint --noout: %.3f s, peak %.1f MB (status %d)\n", lint.seconds,
              lint.maxRssKb / 1024., lint.status);
  // The two ratios are inverted: for time ours divides, so higher is better for us (0.6 s against
  // 0.3 s gives 2.00); for memory ours is divided, so lower is better.
  std::printf("time ratio xmllint/velmor: %.2f (>= 1 means velmor is at least as fast)\n",
              lint.seconds / ours.seconds);
  std::printf("memory ratio velmor/xmllint: %.2f\n", double(ours.maxRssKb) / double(lint.maxRssKb));
  HostileDocuments();
  return 0;
}
