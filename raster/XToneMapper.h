// Local contrast enhancement and sharpening of a rendered view: a tone curve per
// stage, chosen for each pixel by its own value and the blurred grey around it, a
// contrast stretch, a saturation correction and an unsharp mask. ToneMappingInt works
// on 8-bit samples with 64 KB lookup tables and fixed-point blurs (the one in use);
// ToneMappingFloat runs the same operator on real samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace XToneMapper {

struct Stage {
  bool enabled = false;
  float power = 30.f;  // 0..100
  float blur = 80.f;   // 0..10000
};

struct Sharpening {
  bool enabled = false;
  float power = 30.f;  // 0..100
  float blur = 4.f;
  int threshold = 0;  // 0..100
};

// Parameters and tone curves shared by both operators.
class ToneMappingBase {
 public:
  ToneMappingBase();
  virtual ~ToneMappingBase() = default;

  virtual void SetStageBlur(int stage, float blur);        // clamped to 0..10000
  virtual void SetStagePower(int stage, float power);      // clamped to 0..100
  virtual void SetBrightenedSaturationWeight(int weight);  // clamped to 0..100
  virtual void SetSaturationWeight(int weight);            // clamped to 0..100
  virtual void SetStretchContrast(bool on) { m_bStretch = on; }
  // 0 the power curve, 1 the sigmoid; values outside are brought to the nearer one.
  virtual void SetCurveKind(int kind);
  // Modifies w x h interleaved RGB bytes in place.
  virtual void Process(uint8_t* rgb, int w, int h) = 0;
  virtual void UpdateTables() = 0;

  float StageBlur(int stage) const;
  float SharpeningBlur() const { return m_Sharpening.blur; }
  // Applies a whole parameter block through the setters.
  void CopyParameters(const ToneMappingBase& other);

  void SetStageEnabled(int stage, bool on);
  void SetSharpening(bool on, float power, float blur, int threshold);
  const Stage& StageAt(int stage) const { return m_Stages[stage]; }
  const Sharpening& SharpeningParameters() const { return m_Sharpening; }
  bool StretchContrast() const { return m_bStretch; }
  int CurveKind() const { return m_nCurve; }

  // The tone curve at the current power: x1 the pixel's value, x2 the blurred grey,
  // both in 0..1.
  double Curve(double x1, double x2) const;

 protected:
  static constexpr int kStages = 4;
  float m_fBlurScale = 1.f;  // every blur radius is divided by it
  bool m_bFast = true;
  int m_nBrightenedSaturation = 100;
  int m_nSaturation = 100;
  bool m_bStretch = true;
  int m_nCurve = 0;
  Stage m_Stages[kStages];
  Sharpening m_Sharpening;
  float m_fCurvePower = 20.f;
};

class ToneMappingInt : public ToneMappingBase {
 public:
  ToneMappingInt();
  void SetStagePower(int stage, float power) override;
  void SetCurveKind(int kind) override;
  void Process(uint8_t* rgb, int w, int h) override;
  void UpdateTables() override;
  // The table of a stage: entry [value x 256 + blurred grey].
  const uint8_t* Table(int stage) const { return m_Tables[stage].data(); }

  // The recursive blur of w x h bytes (rows, then columns, both ways), b the blur
  // value; nothing when b gives no coefficient (b <= 0 among others).
  static void Blur(uint8_t* data, int w, int h, float b);

 private:
  std::vector<uint8_t> m_Tables[kStages];
  bool m_bRebuild[kStages];
};

class ToneMappingFloat : public ToneMappingBase {
 public:
  void Process(uint8_t* rgb, int w, int h) override;
  void UpdateTables() override {}
};

// What the sharpening adds to a pixel whose unsharp difference is h, for the amount a
// and the threshold (0..100): h from a x threshold / 100 on, nothing up to half of
// that, twice the excess over the half between.
int SharpenStep(int h, int a, int threshold);

// A default operator with sharpening switched on, over an RGB byte buffer.
void ProcessRgb(uint8_t* rgb, int w, int h);

}  // namespace XToneMapper
