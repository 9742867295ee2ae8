// Server addresses and query values of the tiled map layers and their capabilities
// readers: one cleaning of a typed or published server address into host, port and path,
// one encoding of the texts that a server's document puts into a request, and the
// capabilities address of the Sylvane portal.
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

  static const char* const kSylvaneHost;  // "sylvaneHost" when the setting is absent
  static const char* const kSylvaneKey;   // "sylvaneKey" when the setting is absent
};
