// Program-wide display and internet preferences. The preferences dialog and the main
// window write them in the GUI thread; the render threads read them while a pass
// draws, so every scalar is atomic and the default font family is copied under a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class XAppPref {
 public:
  XAppPref() = delete;

  // Dynamic contrast optimisation of the rendered view, and its parameters.
  static std::atomic<bool> ToneMapping;            // off
  static std::atomic<double> ToneMappingStrength;  // 30, 0 to 100
  static std::atomic<double> ToneMappingBlur;      // 80, 1 to 500
  static std::atomic<bool> ContrastStretch;        // on
  // Sharpening filter of the rendered view, run by the same tone mapper.
  static std::atomic<bool> Sharpen;             // off
  static std::atomic<double> SharpenStrength;   // 30, 0 to 100
  static std::atomic<double> SharpenBlur;       // 4, 1 to 51
  static std::atomic<double> SharpenThreshold;  // 0, 0 to 100

  // Raster layers open their file for each use and close it afterwards.
  static std::atomic<bool> DynamicLoading;  // off
  // Point texts and polygon labels are drawn with a light halo.
  static std::atomic<bool> ShadedFonts;  // on
  // Fill of each rendered view and exported frame, 0xAARRGGBB.
  static std::atomic<uint32_t> BackgroundColor;  // 0xFFFFFFFF
  // The annotation being drawn shows its running measures.
  static std::atomic<bool> DynamicAnnotations;  // on
  // Rasters and tiles are scaled with smooth (bilinear) transformation.
  static std::atomic<bool> SmoothZoom;  // on

  // Default views of the outside map sites (indexes of their choice lists).
  static std::atomic<uint8_t> GoogleMode;   // 0
  static std::atomic<uint8_t> BingMode;     // 0
  static std::atomic<uint8_t> SylvaneMode;  // 0
  // After each move of the view: rewrite the last external page; load the cadastre.
  static std::atomic<bool> AutoSynchro;  // off
  static std::atomic<bool> Cadastre;     // off
  // Longest wait of a web request, in milliseconds.
  static std::atomic<int> WmsTimeout;  // 5000

  // Family of the texts drawn without a font of their own ("Arial" at start).
  static std::string DefaultFont();
  static void SetDefaultFont(const std::string& family);
};
