/*
 * Loads a survey by walking its XML index from flights to strips to photos. The date and sensor
 * orientation belong to the flight, so they are copied into each photo, which then reads the rest
 * from its own element.
 */
#include "XTAChantier.h"

#include <vector>

#include "XError.h"
#include "XParserXML.h"
#include "XPath.h"
#include "XTACliche.h"

XTAChantier::XTAChantier() = default;
XTAChantier::~XTAChantier() = default;

bool XTAChantier::XmlRead(const char* path, XError* error) {
  static const char* const origin = "XTAChantier::XmlRead";
  const std::string file = path != nullptr ? path : "";
  XParserXML parser;
  if (!parser.Parse(file)) return XErrorError(error, origin, XErrFormat);
  XParserXML survey = parser.FindSubParser("/TA/chantier");
  // Nothing has been assigned up to here, so both failing returns leave the survey as it was.
  if (survey.IsEmpty()) return XErrorError(error, origin, XErrFormat);

  SetName(XmlUnescape(survey.ReadNode("/chantier/nom")));
  Projection = XmlUnescape(survey.ReadNode("/chantier/projection"));
  Folder = XPath().Path(file.c_str());

  // The repeated elements are listed in one pass each, in document order.
  std::vector<XParserXML> flights;
  survey.FindAllSubParser("/chantier/vol", flights);
  uint32_t orientation = 0;  // a flight without a sensor keeps the one before
  for (XParserXML& flight : flights) {
    const uint32_t date = flight.ReadNodeAsUInt32("/vol/date");
    XParserXML system = flight.FindSubParser("/vol/system_sensor");
    // Three flights with orientation 1, no system_sensor and orientation 2 give their photos 1, 1
    // and 2.
    if (!system.IsEmpty()) {
      XParserXML sensor = system.FindSubParser("/system_sensor/sensor");
      orientation = sensor.ReadNodeAsUInt32("/sensor/orientation");
    }
    std::vector<XParserXML> strips;
    flight.FindAllSubParser("/vol/bande", strips);
    for (XParserXML& strip : strips) {
      std::vector<XParserXML> photos;
      strip.FindAllSubParser("/bande/cliche", photos);
      // The first photo that cannot be read ends its strip.
      for (XParserXML& element : photos) {
        XTACliche* photo = new XTACliche;
        photo->Survey = this;
        photo->Date = date;
        photo->Orientation = orientation;
        if (!photo->ReadCliche(&element)) {
          // The photo has not been added yet, so it must be deleted here. Photos added earlier
          // from the same strip stay, and the break leaves only this strip's loop.
          delete photo;
          break;
        }
        AddObject(photo);
      }
    }
  }
  // Reached even when no photo could be read, so true does not mean that the survey holds any.
  return true;
}

void XTAChantier::SetClass(XGeoClass* cls) { JoinClass(cls); }
