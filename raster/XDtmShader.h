// Display colours of a terrain grid (one band of 32-bit float elevations): hypsometric
// tints by elevation classes, darkened by hill shading or by slope, flat class colours,
// or contour lines, as the process-wide display settings ask.
//
// The settings (display mode, contour interval, sun position, the tables of levels and
// colours) are shared by every shader of the process: the terrain dialog writes them
// from the GUI thread while render threads draw. One mutex guards them; the first
// shader built fills the default tables under it, and every shader works on its own
// copy, taken when it is built and again at each RenderBlock.
#pragma once

#include <cstdint>
#include <vector>

class XDtmShader {
 public:
  // Display modes: the index of the terrain dialog's mode list.
  enum Mode : int32_t {
    Tints = 0,         // "Teintes hypsométriques"
    Shading = 1,       // "Estompage"
    LightShading = 2,  // "Estompage léger"
    FreeShading = 3,   // "Estompage libre": the sun of the settings
    Slopes = 4,        // "Carte des pentes"
    Flat = 5,          // "Aplats de couleurs"
    FlatShading = 6,   // "Aplats + estompage"
    Contours = 7       // "Isohypses"
  };
  // A pixel through which no contour line passes.
  static constexpr int32_t NoContour = -9999;

  // pixelSize: ground size of a grid cell (metres, or degrees for geographic grids);
  // bgr: blue, green, red byte order instead of red, green, blue; alpha: four bytes a
  // pixel. Fills the default tables when the level table is empty.
  XDtmShader(double pixelSize, bool bgr, bool alpha);

  // h rows of w floats (top to bottom, no gaps) into out: 3 or 4 bytes a pixel, each
  // output row followed by extraBytesPerRow bytes left untouched. Takes a fresh copy
  // of the settings first.
  void RenderBlock(const float* grid, uint32_t w, uint32_t h, uint8_t* out,
                   int32_t extraBytesPerRow);
  // One row of w floats with its neighbours; rowIndex 0 takes its neighbours from the
  // row below. A null above or below row is missing: its cells take the value of the
  // pixel being shaded, as does the left cell of a one-pixel-wide row.
  void RenderRow(const float* above, const float* row, const float* below, uint32_t w, uint8_t* out,
                 uint32_t rowIndex);

  // Measures of a pixel of value a whose north neighbour is b and east neighbour c.
  // HillShade: cosine between the surface and the light (0 away from it); azimuth and
  // zenith in degrees. SlopeFactor: cosine of the slope (1 on flat ground). Both take
  // a pixel size not above 0 as 25 and one below 0.1 as degrees (x 111319.49 m).
  double HillShade(float a, float b, float c, float azimuth, float zenith) const;
  double SlopeFactor(float a, float b, float c) const;
  // The contour (elevation / interval, rounded halves up) that passes between the
  // pixel and its neighbours, or NoContour; also NoContour for values that are not
  // finite or an interval not above 0.
  int32_t ContourIndex(float a, float b, float c) const;

  double PixelSize() const { return m_PixelSize; }

  // The process-wide settings. The colours are 32-bit ARGB values; the level table
  // holds the class boundaries in increasing order, level 0 being the no-data
  // threshold, and the colour table one entry more. A setter whose index lies outside
  // its table changes nothing and answers false.
  static int32_t DisplayMode();
  static void SetDisplayMode(int32_t mode);
  static double ContourInterval();
  static void SetContourInterval(double interval);
  static double SunAzimuth();
  static double SunZenith();
  static void SetSun(double azimuth, double zenith);
  static std::vector<double> Levels();
  static bool SetLevel(uint32_t index, double level);
  static std::vector<uint32_t> Colors();
  static bool SetColor(uint32_t index, uint32_t argb);

 private:
  struct Settings {
    int32_t mode = Shading;
    double interval = 25.0;
    double azimuth = 135.0;
    double zenith = 45.0;
    std::vector<double> levels;
    std::vector<uint32_t> colors;
  };
  static Settings& Shared();
  // Copies the shared settings, filling the defaults first when the levels are empty.
  void TakeSettings();
  // Ground size of a cell in metres for the measures.
  double GroundSize() const;
  // The four components of a pixel of value v (the pixel's measures a, b, c).
  void PixelColor(float v, float a, float b, float c, uint8_t* out) const;

  double m_PixelSize;
  bool m_Bgr;
  bool m_Alpha;
  Settings m_Settings;
};
