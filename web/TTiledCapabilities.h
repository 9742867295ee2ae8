// The capabilities readers of the tiled map services: a WMTS server's document becomes
// a list of WMTS layers, each with the first matrix set that serves its link, and a WMS
// server's document becomes, for each of its layers, tiled-WMS layers on a fixed pyramid
// of resolutions in the reference systems of the French territories that the layer
// covers. The documents are always asked for over HTTPS.
//
// The readers run in the calling thread and block it while they wait for the document
// (XAppPref::WmsTimeout at most, plus the grace given to an abandoned download).
#pragma once

#include <string>
#include <vector>

class QString;
class TWmsCRaster;
class XParserXML;

// The result of a reader. It does not own the layers: the caller keeps those it wants
// (handing them to the data base) and deletes the others.
struct XWmtsCapabilities {
  std::string Server;                // the cleaned server address the layers were made for
  std::vector<TWmsCRaster*> Layers;  // in the order they were made
};

// Reads a WMTS server's capabilities into result. User and password go to every layer
// (for its tile requests), not to the capabilities request. With territories set,
// every layer whose matrix set is in "EPSG:3857" is followed, after all the layers
// read, by its five territory copies (AddTerritoryLayer). True when the document was
// read, also when it gives no layer; false, no layer made and no file left, when no
// document came in time or it is not a WMTS document.
bool ReadWmtsCapabilities(XWmtsCapabilities& result, const std::string& server,
                          const std::string& user, const std::string& password, int territories);

// The two halves of ReadWmtsCapabilities, for a caller that downloads the document
// itself (the portal panel, which must not block its thread):
// - fetching: cleans the server into address, downloads its document with the reader's
//   one downloader, blocking the calling thread, and parses it; false, no file left,
//   when no document came in time or it is not XML;
// - reading: the layers of a parsed document, made for the cleaned address; false when
//   it is not a WMTS document (no Capabilities or no Contents).
bool FetchWmtsCapabilities(const std::string& server, std::string& address, XParserXML& document);
bool ReadWmtsDocument(XWmtsCapabilities& result, XParserXML& document, const std::string& address,
                      const std::string& user, const std::string& password, int territories);
// The WMTS capabilities request of a cleaned address, always over HTTPS.
std::string WmtsCapabilitiesUrl(const std::string& address);
// Parses a downloaded capabilities file and deletes it; false when it is not XML.
bool ParseCapabilitiesFile(const QString& file, XParserXML& document);

// Reads a WMS server's capabilities into result: for each layer one level below the top
// layer, one tiled-WMS layer per reference system of the territories its geographic
// box meets, with seventeen resolutions from 0.5 to 32768 CRS units a pixel (the same
// in metres for CRS:84, expressed in degrees). True when the document was read, also
// when it gives no layer.
bool ReadWmsCapabilities(XWmtsCapabilities& result, const std::string& server,
                         const std::string& user, const std::string& password);

// Appends to result a copy of the WMTS layer for the territory of a projection code:
// same identifier, format, credentials, resolutions, tiles, link and set, the CRS name
// given, and for frame the territory's geographic extent in Web Mercator.
void AddTerritoryLayer(XWmtsCapabilities& result, const TWmsCRaster& layer, int code,
                       const std::string& crs);
