// Server addresses and query values of the tiled map layers and their capabilities
// readers: one cleaning of a typed or published server address into host, port and path,
// one encoding of the texts that a server's document puts into a request, and the
// addresses of the Sylvane portal, of the cadastre WMS and of the Talvique data platform,
// whose hosts are settings.
#pragma once

#include <string>

class TWebAddress {
 public:
  TWebAddress() = delete;

  // The address without scheme, user information, query, fragment and slashes at either
  // end: "https://u:p@host:8443/a/b/?x=1" gives "host:8443/a/b". A text without "://" is
  // read as an HTTPS address, so a bare "host:8443/wmts" keeps its host and port. The
  // path stays percent-encoded, ready to be put back behind "https://".
  static std::string CleanServer(const std::string& address);

  // A query value percent-encoded byte for byte, keeping the unreserved characters and
  // ",", ":" and "/": a value holding "&", "=", "#" or a blank stays one value.
  static std::string EncodeValue(const std::string& value);

  // The portal's WMTS capabilities address, "https://" + host + "/" + key +
  // "/sylvane/wmts?": the host (with its port, if any) is the setting "sylvaneHost", the
  // key the one given or, when none is, the setting "sylvaneKey".
  static std::string SylvaneAddress(const std::string& key = {});

  // One path segment percent-encoded byte for byte, keeping only the unreserved
  // characters: "/", "?", "#" and "%" of a typed text cannot change the path or start a
  // query ("75/../x?y" gives "75%2F..%2Fx%3Fy").
  static std::string EncodeSegment(const std::string& segment);

  // The base address of one municipality's cadastre WMS, "https://" + host + "/scpc/" +
  // code + ".wms?": the host is the setting "cadastreHost", the code one encoded segment.
  static std::string CadastreAddress(const std::string& code);

  // The data platform's WMTS capabilities address, "https://" + host + "/wmts?": the host
  // is the setting "talviqueHost".
  static std::string TalviqueAddress();

  static const char* const kSylvaneHost;   // "sylvaneHost" when the setting is absent
  static const char* const kSylvaneKey;    // "sylvaneKey" when the setting is absent
  static const char* const kCadastreHost;  // "cadastreHost" when the setting is absent
  static const char* const kTalviqueHost;  // "talviqueHost" when the setting is absent
};
