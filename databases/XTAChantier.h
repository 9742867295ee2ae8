// An aerial survey read from its XML index (TA/chantier): the survey's name and
// projection, then its flights (vol) with their date and sensor, their strips (bande)
// and the photos of each strip (cliche), which become XTACliche footprints owned by
// the survey. The projection text is kept; the coordinates are used as they stand.
#pragma once

#include <string>

#include "XGeoMap.h"

class XError;
class XGeoClass;

class XTAChantier : public XGeoMap {
 public:
  XTAChantier();
  ~XTAChantier() override;

  // Reads the index file. False (code 7) when it is not an XML document or has no
  // TA/chantier element. A photo that cannot be read ends its strip, silently; the
  // other strips and flights are read.
  bool XmlRead(const char* path, XError* error = nullptr);
  // Lists every photo in the class, photos staying owned by the survey.
  void SetClass(XGeoClass* cls);

  std::string Projection;  // the text of the projection element
  std::string Folder;      // the folder of the index file
};
