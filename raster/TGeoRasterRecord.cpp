// The raster's information page, attribute list and image-catalogue record.
#include <cstring>
#include <istream>
#include <ostream>

#include "TGeoRaster.h"
#include "XBaseImage.h"
#include "XEndian.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XNumberText.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

const char* const kRule = "<hr style=\"width: 100%; height: 2px;\">";

// The longest path a catalogue record may hold.
constexpr uint32_t kMaxPathBytes = 4096;

// Copies the value's bytes as they lie in memory. Callers name T explicitly because it fixes the
// width written, and so the layout of the record.
template <typename T>
void Put(std::ostream& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.write(bytes, sizeof(T));
}

// The value changes only when all its bytes were read. T comes from the pointer, so the type of
// the member passed decides how many bytes are consumed.
template <typename T>
bool Get(std::istream& in, T* value) {
  char bytes[sizeof(T)];
  if (!in.read(bytes, sizeof(T))) return false;
  std::memcpy(value, bytes, sizeof(T));
  return true;
}

// Bytes the stream still holds after its position; -1 when it cannot say.
std::streamoff Remaining(std::istream& in) {
  // Seeks to the end and back, so the next read goes on where the caller was.
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  // A failed seek leaves error bits that would make the next read fail too. They are cleared and
  // the position put back, and the caller goes on without knowing the length.
  if (end == std::streampos(-1) || !in) {
    in.clear();
    in.seekg(here);
    return -1;
  }
  return std::streamoff(end - here);
}

}  // namespace

bool TGeoRaster::WriteHtml(std::ostream& out) {
  auto lock = Lock();
  if (!OpenImage()) return false;
  // The raster may have no class, and the class no layer; the page then shows empty names.
  XGeoClass* cls = OwnerClass;
  const std::string layer = cls && cls->OwnerLayer ? cls->OwnerLayer->Name() : std::string();
  const std::string className = cls ? cls->Name() : std::string();
  // Fixed notation with two decimals stays set on the caller's stream after the return.
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(2);
  out << "<HTML> <BODY>";
  out << "<I>Theme</I> : " << XStringTool::HtmlEscape(layer) << "<BR>";
  out << "<I>Classe</I> : <B>" << XStringTool::HtmlEscape(className) << "</B><BR><BR>";
  out << kRule << "<I>Type</I> : Raster<BR>";
  out << "<I>Emprise</I> : (" << Bounds.Xmin << " ; " << Bounds.Ymin << ") - (" << Bounds.Xmax
      << " ; " << Bounds.Ymax << ")<BR>";
  out << "<I>R\xE9solution</I> : " << m_dPixelSize << " m<BR>";
  out << kRule << "<I>Image</I> : <B>" << XStringTool::HtmlEscape(m_Name) << "</B><BR>";
  // Derived layers override OpenImage, so its success does not prove that the facade holds a
  // reader. Without one the page shows zeros and empty text.
  XBaseImage* reader = m_Image.Image();
  out << "<I>Largeur</I> : " << (reader ? reader->Width : 0u) << "<BR>";
  out << "<I>Hauteur</I> : " << (reader ? reader->Height : 0u) << "<BR>";
  out << "<I>Nb. Sample</I> : " << (reader ? reader->NbSample : 0u) << "<BR>";
  out << "<I>Nb. Bits</I> : " << (reader ? reader->NbBits : 0u) << "<BR>";
  out << "<I>Format</I> : " << XStringTool::HtmlEscape(reader ? reader->Format() : std::string())
      << "<BR>";
  // Perimeter and area are those of the ground frame, not of the pixels: a frame of 200 by 100
  // gives 600 m and 20000 m2.
  const double w = Bounds.Xmax - Bounds.Xmin, h = Bounds.Ymax - Bounds.Ymin;
  out << kRule << "<I>Longueur</I> : <B>" << 2. * w + 2. * h << " m</B><BR>";
  out << "<I>Surface</I> : <B>" << w * h << " m2</B><BR>";
  const std::string info = reader ? reader->GetInfo() : std::string();
  // The label is split in two literals because a hex escape takes in every hex digit that follows:
  // the "e" of "es" would otherwise become part of \xE9.
  if (!info.empty())
    out << kRule
        << "<I>Metadonn\xE9"
           "es</I> : "
        << XStringTool::HtmlEscape(info) << "<BR>";
  const std::string xml = reader ? reader->XmlMetadata() : std::string();
  if (!xml.empty())
    out << kRule
        << "<I>Metadonn\xE9"
           "es XML</I> : "
        << XStringTool::HtmlEscape(xml) << "<BR>";
  out << "</BODY> </HTML>";
  // This may close the image and delete the reader, so it has to come after the last use of the
  // reader pointer.
  ReleaseImage();
  return true;
}

bool TGeoRaster::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  // Each pair becomes two consecutive entries, label then value, so the list alternates between
  // them. The bits come from the display form: 3 bytes out give 24, whatever the file stores.
  const std::pair<const char*, std::string> pairs[] = {
      {"Nom", m_Name},
      {"Resolution", XFixedText(m_dPixelSize, 2)},
      {"Largeur", std::to_string(m_nWidth)},
      {"Hauteur", std::to_string(m_nHeight)},
      {"Nb. bits", std::to_string(8u * m_nNbByteOut)},
      {"Xmin", XFixedText(Bounds.Xmin, 2)},
      {"Ymin", XFixedText(Bounds.Ymin, 2)},
      {"Xmax", XFixedText(Bounds.Xmax, 2)},
      {"Ymax", XFixedText(Bounds.Ymax, 2)},
  };
  for (const auto& pair : pairs) {
    list.push_back(pair.first);
    list.push_back(pair.second);
  }
  return true;
}

// The fixed part is 4 + 4 x 8 + 2 x 4 + 2 + 8 + 2 + 4 = 60 bytes, the last 4 being the path
// length. The frame goes out as both X, then both Y.
bool TGeoRaster::WriteBin(std::ostream& out) {
  auto lock = Lock();
  Put<uint32_t>(out, State);
  Put<double>(out, Bounds.Xmin);
  Put<double>(out, Bounds.Xmax);
  Put<double>(out, Bounds.Ymin);
  Put<double>(out, Bounds.Ymax);
  Put<uint32_t>(out, m_nWidth);
  Put<uint32_t>(out, m_nHeight);
  Put<uint16_t>(out, m_nNbByteOut);
  Put<double>(out, m_dPixelSize);
  Put<int16_t>(out, m_nRotation);
  Put<uint32_t>(out, uint32_t(m_Path.size()));
  out.write(m_Path.data(), std::streamsize(m_Path.size()));
  // One test at the end is enough: once a write fails, the stream ignores the following ones and
  // stays in error.
  return bool(out);
}

bool TGeoRaster::ReadBin(std::istream& in) {
  auto lock = Lock();
  // The order and member types must mirror WriteBin. Values go straight into the members, so after
  // a false return the fields already read keep their new values.
  if (!Get(in, &State) || !Get(in, &Bounds.Xmin) || !Get(in, &Bounds.Xmax) ||
      !Get(in, &Bounds.Ymin) || !Get(in, &Bounds.Ymax) || !Get(in, &m_nWidth) ||
      !Get(in, &m_nHeight) || !Get(in, &m_nNbByteOut) || !Get(in, &m_dPixelSize) ||
      !Get(in, &m_nRotation))
    return false;
  uint32_t n = 0;
  if (!Get(in, &n)) return false;
  // The length comes from the file: check it before anything is allocated.
  if (n > kMaxPathBytes) return false;
  // With 120 bytes left, a length of 300 is refused before the string is allocated. When the
  // stream cannot tell (-1), the read below catches a short file instead.
  const std::streamoff left = Remaining(in);
  if (left >= 0 && std::streamoff(n) > left) return false;
  std::string path(n, '\0');
  if (n > 0 && !in.read(&path[0], std::streamsize(n))) return false;
  for (char& c : path)
    if (c == '\\') c = '/';
  // Folder and name are cut from the path after its separators were converted, so this must follow
  // the loop above.
  const XPath tool;
  m_Folder = tool.Path(path.c_str());
  m_Name = tool.Name(path.c_str());
  m_Path = path;
  return bool(in);
}
