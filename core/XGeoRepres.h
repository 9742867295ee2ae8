// Drawing style of the vector data model: pen and fill colours, width or symbol size,
// transparency, symbol and patterns, font, depth order and display scale range. Every
// new representation starts as a copy of the process-wide XGeoRepres::Default.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class XParserXML;
class XError;

class XGeoRepres {
 public:
  // Copies every field of Default, owned included.
  XGeoRepres();
  XGeoRepres(const XGeoRepres& other) = default;
  XGeoRepres& operator=(const XGeoRepres& other) = default;
  virtual ~XGeoRepres();

  // Reads the <xgeorepres> element that the parser's start node names; false, with code 7
  // to the sink, when it is missing (every field then unchanged). owned is kept.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <xgeorepres> element; owned is not written. True when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  // Compares every field except owned.
  bool operator==(const XGeoRepres& other) const;
  bool operator!=(const XGeoRepres& other) const { return !(*this == other); }

  // Bytes of color: red (bits 16-23), green (8-15), blue (0-7); -1 gives 255, 255, 255.
  void Color(uint8_t& r, uint8_t& g, uint8_t& b) const;
  void FillColor(uint8_t& r, uint8_t& g, uint8_t& b) const;
  // Also the top byte of fill_color: 0 for a colour, 255 for no fill.
  void FillColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;

  std::string name;      // name of the style, matched against class names
  std::string font;      // font family of texts; empty for the default text font
  int32_t color;         // pen colour 0xRRGGBB; -1 for no pen
  int32_t fill_color;    // fill colour 0xRRGGBB; -1 for no fill
  uint32_t symbol;       // label placement, line type, fill pattern, symbol character
  uint32_t zorder;       // depth order, compared unsigned
  uint8_t size;          // line width and point symbol size, in pixels
  uint8_t font_size;     // text size in points
  uint8_t transparency;  // percentage 0 (opaque) to 100 (invisible)
  bool owned;            // the style belongs to the object that holds it
  uint32_t min_scale;    // lower bound of the display scale denominator
  uint32_t max_scale;    // upper bound of the display scale denominator (0: none)

  // The template of every new representation, one object for the whole run (built on
  // first use, so constructing a representation during static start-up is safe too).
  // It is replaced as a whole by assignment.
  static XGeoRepres& Default;

 private:
  struct DefaultTag {};
  explicit XGeoRepres(DefaultTag);
  static XGeoRepres& DefaultObject();
};
