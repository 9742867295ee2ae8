/*
 * Moves the main window's settings between a QSettings store and process-wide variables. Two
 * tables tie keys to the variables behind them, so that Read and Write loop over the same entries.
 * Window geometry and dock visibility travel in a TWindowPlace instead, which the caller fills or
 * applies.
 */
#include "TMainSettings.h"

#include <QSettings>
#include <QVariant>
#include <atomic>
#include <cstdint>

#include "TFileTool.h"
#include "XAppPref.h"
#include "XGeoPref.h"

// The order must follow the Dock enum: one index picks both the key here and the entry of
// TWindowPlace::docks.
const char* const TMainSettings::DockKeys[DockCount] = {"tab_inspector", "tab_analyst",
                                                        "tab_workspace", "tab_move"};

namespace {

// The integer modes of the outside map sites, each kept in one byte.
struct ModeKey {
  const char* key;
  // A reference, so that assigning through the const table changes the preference itself.
  std::atomic<uint8_t>& value;
};

const ModeKey kModes[] = {{"google_mode", XAppPref::GoogleMode},
                          {"ve_mode", XAppPref::BingMode},
                          {"sylvane_mode", XAppPref::SylvaneMode}};

struct GeorefKey {
  const char* key;
  bool& value;
};

const GeorefKey kGeoref[] = {{"georef_tfw", XGeoPref::GeorefTfw},
                             {"georef_tab", XGeoPref::GeorefTab},
                             {"georef_gxt", XGeoPref::GeorefGxt},
                             {"georef_xml", XGeoPref::GeorefXml},
                             {"georef_grf", XGeoPref::GeorefGrf}};

// A whole number of the store; the default when absent or not a number.
qlonglong Number(const QSettings& settings, const char* key, qlonglong byDefault) {
  bool ok = false;
  // An absent key gives an invalid QVariant, whose conversion clears ok just as unreadable text
  // does.
  const qlonglong value = settings.value(key).toLongLong(&ok);
  return ok ? value : byDefault;
}

bool Flag(const QSettings& settings, const char* key, bool byDefault) {
  // QVariant takes empty text, "0" and "false" as false and other text as true, so the default
  // serves only an absent key.
  return settings.value(key, byDefault).toBool();
}

}  // namespace

TWindowPlace TMainSettings::Read(const QSettings& settings) {
  TWindowPlace place;
  place.pos = settings.value("pos", place.pos).toPoint();
  place.size = settings.value("size", place.size).toSize();
  TFileTool::ReadFolders(settings);
  // A mode that does not fit its byte is no index of its list: it falls back to 0.
  for (const ModeKey& mode : kModes) {
    const qlonglong value = Number(settings, mode.key, 0);
    // The range is tested before the cast, which keeps only the low byte: 257 would otherwise pass
    // as mode 1.
    mode.value = static_cast<uint8_t>(value >= 0 && value <= 255 ? value : 0);
  }
  XAppPref::AutoSynchro = Flag(settings, "auto_synchro", false);
  XAppPref::Cadastre = Flag(settings, "cadastre", false);
  XGeoPref::ProjDefault = static_cast<int32_t>(Number(settings, "projection_default", 6));
  XGeoPref::ProjView = static_cast<int32_t>(Number(settings, "projection_view", 6));
  for (const GeorefKey& georef : kGeoref) georef.value = Flag(settings, georef.key, true);
  // Held in 64 bits because the default exceeds a signed 32-bit integer; -1 or 4294967296 falls
  // back to it.
  const qlonglong color = Number(settings, "dc_fill_color", 0xFFFFFFFF);
  XAppPref::BackgroundColor =
      static_cast<uint32_t>(color >= 0 && color <= 0xFFFFFFFF ? color : 0xFFFFFFFF);
  XAppPref::DynamicAnnotations = Flag(settings, "dynamic_annot", true);
  XAppPref::SmoothZoom = Flag(settings, "smooth_zoom", true);
  for (int i = 0; i < DockCount; ++i) place.docks[i] = Flag(settings, DockKeys[i], true);
  return place;
}

void TMainSettings::Write(QSettings& settings, const TWindowPlace& place) {
  settings.setValue("pos", place.pos);
  settings.setValue("size", place.size);
  TFileTool::WriteFolders(settings);
  for (const ModeKey& mode : kModes) settings.setValue(mode.key, static_cast<int>(mode.value));
  settings.setValue("auto_synchro", XAppPref::AutoSynchro.load());
  settings.setValue("cadastre", XAppPref::Cadastre.load());
  for (const GeorefKey& georef : kGeoref) settings.setValue(georef.key, georef.value);
  // Stored unsigned: 0xFF000000 written as a signed number would be negative, and Read would
  // replace it with the default.
  settings.setValue("dc_fill_color", static_cast<uint>(XAppPref::BackgroundColor.load()));
  settings.setValue("dynamic_annot", XAppPref::DynamicAnnotations.load());
  settings.setValue("smooth_zoom", XAppPref::SmoothZoom.load());
  for (int i = 0; i < DockCount; ++i) settings.setValue(DockKeys[i], place.docks[i]);
}
