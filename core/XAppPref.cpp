/*
 * Gives the preferences their storage and start values. Each scalar is atomic on its own, so a
 * reader that loads a strength and then its blur during a change can get one old and one new
 * value. The font family, a string, sits behind a mutex that its getter and setter both take.
 */
#include "XAppPref.h"

#include <mutex>

std::atomic<bool> XAppPref::ToneMapping{false};
std::atomic<double> XAppPref::ToneMappingStrength{30.};
std::atomic<double> XAppPref::ToneMappingBlur{80.};
std::atomic<bool> XAppPref::ContrastStretch{true};
std::atomic<bool> XAppPref::Sharpen{false};
std::atomic<double> XAppPref::SharpenStrength{30.};
std::atomic<double> XAppPref::SharpenBlur{4.};
std::atomic<double> XAppPref::SharpenThreshold{0.};

std::atomic<bool> XAppPref::DynamicLoading{false};
std::atomic<bool> XAppPref::ShadedFonts{true};
std::atomic<uint32_t> XAppPref::BackgroundColor{0xFFFFFFFFu};
std::atomic<bool> XAppPref::DynamicAnnotations{true};
std::atomic<bool> XAppPref::SmoothZoom{true};

std::atomic<uint8_t> XAppPref::GoogleMode{0};
std::atomic<uint8_t> XAppPref::BingMode{0};
std::atomic<uint8_t> XAppPref::SylvaneMode{0};
std::atomic<bool> XAppPref::AutoSynchro{false};
std::atomic<bool> XAppPref::Cadastre{false};
std::atomic<int> XAppPref::WmsTimeout{5000};

namespace {

// Built on first use, so that a reader during static start-up finds it ready.
struct FontFamily {
  std::mutex mutex;
  std::string family = "Arial";
};

FontFamily& Font() {
  // Initialisation of a local static runs once even when two threads make the first call together.
  static FontFamily font;
  return font;
}

}  // namespace

std::string XAppPref::DefaultFont() {
  FontFamily& font = Font();
  std::lock_guard<std::mutex> lock(font.mutex);
  // The copy is made before the lock is released, so a later SetDefaultFont cannot alter it.
  return font.family;
}

void XAppPref::SetDefaultFont(const std::string& family) {
  FontFamily& font = Font();
  std::lock_guard<std::mutex> lock(font.mutex);
  font.family = family;
}
