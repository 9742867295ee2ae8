// Helpers of the web tests: one downloader run waited for, the files of a folder, and
// deterministic binary fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>

#include "TFileDownloader.h"
#include "TestTools.h"
#include "WebServer.h"

namespace wtest {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// SetUrl, start and WaitFor with a limit generous enough for a loaded test machine.
inline bool Fetch(TFileDownloader& downloader, const std::string& url, const std::string& file = {},
                  int limit = 20000) {
  downloader.SetUrl(Q(url), Q(file));
  downloader.start();
  return downloader.WaitFor(limit);
}

// Bytes that differ from one seed to the next and hold every byte value.
inline std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = char(x >> 24);
  }
  return bytes;
}

// The names in a folder, hidden ones included, sorted.
inline QStringList Entries(const std::string& folder) {
  return QDir(Q(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Whether `cmp` finds the two files identical (bytes compared by the tool itself).
inline bool CmpEqual(const std::string& a, const std::string& b) {
  return vtest::RunProgram({"cmp", "-s", a, b}).status == 0;
}

// Writes the mapfile and MapServer's configuration naming it into the folder, and
// gives the route that runs Debian's MapServer on them as a CGI program at the path.
// "" when the files cannot be written.
inline std::string MapServerRoute(const std::string& folder, const std::string& mapfile,
                                  const std::string& path = "/wms") {
  const std::string program =
      std::filesystem::exists("/usr/lib/cgi-bin/mapserv") ? "/usr/lib/cgi-bin/mapserv" : "mapserv";
  if (!vtest::WriteFile(folder + "/velmor.map", mapfile) ||
      !vtest::WriteFile(folder + "/mapserver.conf", "CONFIG\n  ENV\n    MS_MAPFILE \"" + folder +
                                                        "/velmor.map\"\n  END\nEND\n"))
    return {};
  return R"({"path": ")" + path + R"(", "cgi": {"program": ")" + program +
         R"(", "env": {"MAPSERVER_CONFIG_FILE": ")" + folder + R"(/mapserver.conf"}}})";
}

}  // namespace wtest
