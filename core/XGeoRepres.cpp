/*
 * Builds styles from one shared template and carries them to and from XML. Construction copies the
 * template, so assigning to Default changes the styles built afterwards, not those that exist. A
 * colour is one packed word in memory but three elements in XML, and -1, no colour, is written as
 * a flag instead. XmlRead bounds size, font size and transparency before narrowing them to bytes.
 */
#include "XGeoRepres.h"

#include <algorithm>
#include <ostream>

#include "XError.h"
#include "XParserXML.h"

// Sets the built-in values directly. The tag keeps this apart from the default constructor, which
// copies DefaultObject and would re-enter the static's initialisation if it were used to build it.
XGeoRepres::XGeoRepres(DefaultTag)
    : color(0xFD03FE),
      fill_color(-1),
      symbol(0),
      zorder(0),
      size(2),
      font_size(12),
      transparency(20),
      owned(false),
      min_scale(0),
      max_scale(0) {}

XGeoRepres& XGeoRepres::DefaultObject() {
  static XGeoRepres object{DefaultTag()};
  return object;
}

// Bound before main like every namespace-scope object; the object itself is built on
// first use, so representations built during static start-up also find it.
XGeoRepres& XGeoRepres::Default = XGeoRepres::DefaultObject();

// Calls the function rather than using Default, because that reference may still be unbound while
// another source file's globals are constructed.
XGeoRepres::XGeoRepres() : XGeoRepres(DefaultObject()) {}

XGeoRepres::~XGeoRepres() = default;

bool XGeoRepres::operator==(const XGeoRepres& o) const {
  return name == o.name && color == o.color && fill_color == o.fill_color && symbol == o.symbol &&
         size == o.size && zorder == o.zorder && transparency == o.transparency &&
         min_scale == o.min_scale && max_scale == o.max_scale && font == o.font &&
         font_size == o.font_size;
}

namespace {

// Goes through unsigned so that -1 becomes 0xFFFFFFFF and gives 255 three times; 0xFD03FE splits
// into 253, 3 and 254.
void SplitColor(int32_t word, uint8_t& r, uint8_t& g, uint8_t& b) {
  uint32_t w = static_cast<uint32_t>(word);
  r = static_cast<uint8_t>((w >> 16) & 0xFF);
  g = static_cast<uint8_t>((w >> 8) & 0xFF);
  b = static_cast<uint8_t>(w & 0xFF);
}

// Keeps a component within its byte: 300 becomes 255 rather than spilling into the neighbouring
// byte when packed.
uint32_t Clamp255(uint32_t v) { return std::min<uint32_t>(v, 255); }

// The colour word of three components read from "<prefix>_r", "_g", "_b".
int32_t ReadColor(XParserXML& sub, const std::string& prefix) {
  uint32_t r = Clamp255(sub.ReadNodeAsUInt32(prefix + "_r", 0));
  uint32_t g = Clamp255(sub.ReadNodeAsUInt32(prefix + "_g", 0));
  uint32_t b = Clamp255(sub.ReadNodeAsUInt32(prefix + "_b", 0));
  return static_cast<int32_t>((r << 16) | (g << 8) | b);
}

void WriteColor(std::ostream& out, const char* tag, int32_t word) {
  uint8_t c[3];
  SplitColor(word, c[0], c[1], c[2]);
  const char* suffix[3] = {"_r", "_g", "_b"};
  for (int i = 0; i < 3; ++i)
    out << "\t\t<" << tag << suffix[i] << "> " << static_cast<unsigned>(c[i]) << " </" << tag
        << suffix[i] << ">" << std::endl;
}

}  // namespace

void XGeoRepres::Color(uint8_t& r, uint8_t& g, uint8_t& b) const { SplitColor(color, r, g, b); }

void XGeoRepres::FillColor(uint8_t& r, uint8_t& g, uint8_t& b) const {
  SplitColor(fill_color, r, g, b);
}

void XGeoRepres::FillColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const {
  SplitColor(fill_color, r, g, b);
  a = static_cast<uint8_t>((static_cast<uint32_t>(fill_color) >> 24) & 0xFF);
}

bool XGeoRepres::XmlWrite(std::ostream& out) const {
  out << "\t<xgeorepres>" << std::endl;
  out << "\t\t<name> " << XmlTextEscape(name) << " </name>" << std::endl;
  // No pen needs an element of its own: -1 split into components would come back as 0xFFFFFF,
  // white, which is a drawn colour.
  if (color != -1)
    WriteColor(out, "color", color);
  else
    out << "\t\t<pen_transparent>"
        << "1"
        << "</pen_transparent>" << std::endl;
  if (fill_color != -1)
    WriteColor(out, "fill_color", fill_color);
  else
    out << "\t\t<fill_transparent>"
        << "1"
        << " </fill_transparent>" << std::endl;
  out << "\t\t<symbol> " << symbol << " </symbol>" << std::endl;
  out << "\t\t<size> " << static_cast<unsigned>(size) << " </size>" << std::endl;
  out << "\t\t<font_size> " << static_cast<unsigned>(font_size) << " </font_size>" << std::endl;
  out << "\t\t<zorder> " << zorder << " </zorder>" << std::endl;
  out << "\t\t<transparency> " << static_cast<unsigned>(transparency) << " </transparency>"
      << std::endl;
  if (!font.empty()) out << "\t\t<font> " << XmlTextEscape(font) << " </font>" << std::endl;
  out << "\t\t<min_scale> " << min_scale << " </min_scale>" << std::endl;
  out << "\t\t<max_scale> " << max_scale << " </max_scale>" << std::endl;
  out << "\t</xgeorepres>" << std::endl;
  return out.good();
}

bool XGeoRepres::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xgeorepres", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XGeoRepres::XmlRead", XErrFormat);

  name = XmlTextUnescape(sub.ReadNode("/xgeorepres/name", 0));
  font = XmlTextUnescape(sub.ReadNode("/xgeorepres/font", 0));
  zorder = sub.ReadNodeAsUInt32("/xgeorepres/zorder", 0);
  min_scale = sub.ReadNodeAsUInt32("/xgeorepres/min_scale", 0);
  max_scale = sub.ReadNodeAsUInt32("/xgeorepres/max_scale", 0);

  uint32_t v = sub.ReadNodeAsUInt32("/xgeorepres/size", 0);
  // An oversized width falls back to 1, not to 255, so 300 gives 1; 0 is kept.
  size = static_cast<uint8_t>(v > 255 ? 1 : v);
  v = sub.ReadNodeAsUInt32("/xgeorepres/font_size", 0);
  // Zero is refused here, unlike for size: 0 and 300 both give 9.
  font_size = static_cast<uint8_t>((v >= 1 && v <= 255) ? v : 9);

  symbol = sub.ReadNodeAsUInt32("/xgeorepres/symbol", 0);
  if (symbol == 0) {
    // Older files hold the four bytes of the symbol as separate elements.
    uint32_t data = Clamp255(sub.ReadNodeAsUInt32("/xgeorepres/symbol_data", 0));
    uint32_t pen = Clamp255(sub.ReadNodeAsUInt32("/xgeorepres/symbol_pen", 0));
    uint32_t brush = Clamp255(sub.ReadNodeAsUInt32("/xgeorepres/symbol_brush", 0));
    uint32_t cell = Clamp255(sub.ReadNodeAsUInt32("/xgeorepres/symbol_cell", 0));
    // Bytes 1, 2, 3 and 4 pack to 0x01020304.
    symbol = (data << 24) | (pen << 16) | (brush << 8) | cell;
  }

  color = ReadColor(sub, "/xgeorepres/color");
  // The flag is tested after the components because it must win: XmlWrite emits no components
  // beside it.
  if (sub.ReadNodeAsBool("/xgeorepres/pen_transparent", 0)) color = -1;
  fill_color = ReadColor(sub, "/xgeorepres/fill_color");
  if (sub.ReadNodeAsBool("/xgeorepres/fill_transparent", 0)) fill_color = -1;

  // Looks for the element first, so that a written 0, fully opaque, is told apart from an absent
  // element, which gives 50 and not the built-in 20.
  if (sub.FindNode("/xgeorepres/transparency", 0))
    transparency = static_cast<uint8_t>(
        std::min<uint32_t>(sub.ReadNodeAsUInt32("/xgeorepres/transparency", 0), 100));
  else
    transparency = 50;
  return true;
}
