// Translation grid of the datum shifts: a regular lattice of geographic nodes (degrees)
// each holding a geocentric translation (three doubles, metres), with its binary file,
// its text forms and the bilinear look-up. The French converter holds one (NTF to
// RGF93), the New Caledonia converter three.
//
// Binary layout, little-endian: six doubles LatMin, LatMax, LonMin, LonMax, LatStep,
// LonStep, two 32-bit counts NLat, NLon, then NLat x NLon node triples, longitude
// outermost (node (i, j) at index i x NLat + j).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class XError;

class XGeodGrid {
 public:
  XGeodGrid() = default;
  virtual ~XGeodGrid();
  XGeodGrid(const XGeodGrid&) = delete;
  XGeodGrid& operator=(const XGeodGrid&) = delete;

  bool HasNodes() const { return GridNodes != nullptr; }
  void Free();

  // Reads the binary file. A file that cannot be opened reports code 3 and keeps the
  // grid; a header whose counts are below 2, whose node count overflows, whose steps
  // are not positive and finite, or that announces more nodes than the file holds,
  // reports code 7 and leaves no grid; a failed allocation reports code 1. Reports
  // carry `origin`.
  bool Read(const char* path, XError* error, const char* origin);
  // Writes the binary file (code 3 when it cannot be opened); true when every byte
  // was written.
  bool Write(const char* path, XError* error, const char* origin) const;

  // Bilinear interpolation of the node translations at (lon, lat) in degrees; false,
  // outputs untouched, without nodes or outside the lattice. A point on LonMax or
  // LatMax takes the last cell; a point past the last node (an extent that claims more
  // nodes than the counts) is outside.
  bool Interpol(double lon, double lat, double* t1, double* t2, double* t3) const;

  // Text forms. SetLattice takes the extent and steps LonMin, LonMax, LatMin, LatMax,
  // LonStep, LatStep (the order of the text files), derives the counts (rounded half
  // up, plus one) and allocates zeroed nodes; code 7 and no grid for values that give
  // no lattice, code 1 when the nodes cannot be allocated. ReadNodes then reads
  // NLat x NLon node lines, each made of `before` words, longitude, latitude, T1, T2,
  // T3 and `after` words, in any order; a missing or unreadable line, or a node off the
  // lattice, reports code 10 and leaves no grid. A last line that ends at the end of
  // the file is accepted. SetLattice also refuses with code 10, before allocating, a
  // lattice of more than `maxNodes` nodes: the most node lines the file can still hold
  // (NodeLinesAtMost), so that a header announcing billions of nodes allocates nothing.
  bool SetLattice(const double extent[6], XError* error, const char* origin,
                  int64_t maxNodes = INT64_MAX);
  bool ReadNodes(std::istream& in, int before, int after, XError* error, const char* origin);
  // The most node lines of `words` words each that the rest of the stream can hold
  // (each word takes at least one character and one separator); 0 when the stream has
  // failed or its length cannot be known.
  static int64_t NodeLinesAtMost(std::istream& in, int words);

  double* GridNodes = nullptr;  // 3 doubles per node, owned; null when empty
  double LatMin = 0.0, LatMax = 0.0;
  double LonMin = 0.0, LonMax = 0.0;
  double LatStep = 0.0, LonStep = 0.0;  // degrees
  int32_t NLat = 0, NLon = 0;

 private:
  // Counts of at least 2 whose product fits, steps positive and finite.
  bool HeaderValid() const;
  // Allocates zeroed nodes for the counts; false after reporting code 1.
  bool Allocate(XError* error, const char* origin);
};

// Words of a text grid, separated by blanks and line ends; numbers in the C locale.
class XGeodGridText {
 public:
  explicit XGeodGridText(std::istream& in) : m_In(in) {}
  bool Word(std::string& word);
  // The next word is `word`.
  bool Expect(const char* word);
  // The next word is a finite number.
  bool Number(double& value);
  // The next `count` words are finite numbers.
  bool Numbers(double* values, int count);
  // Skips the rest of the line (a longer line is cut at 1023 characters).
  void SkipLine();

 private:
  std::istream& m_In;
};
