// Tone mapping of a rendered view, with the preference values of the display page: the
// local contrast optimisation and the sharpening of XToneMapper, and a global
// logarithmic operator. The buffers grow to the largest image seen and are reused; one
// mapper serves one thread.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

class TToneMapper {
 public:
  TToneMapper() = default;
  virtual ~TToneMapper() = default;
  TToneMapper(const TToneMapper&) = delete;
  TToneMapper& operator=(const TToneMapper&) = delete;

  // Tone-maps the image in place. An RGB32 image keeps its format (its pixels are
  // those the operator gives on the image's RGB bytes); any other format becomes RGB32.
  // False when a buffer cannot be allocated (the image is then unchanged).
  bool Apply(QImage& image);
  // The adaptive logarithmic mapping of the luminance: bias (0 for 0.85), gamma, and
  // exposure in stops. An image without light (maximum luminance 0) is left as it is.
  bool ApplyLog(QImage& image, double bias, double gamma, double stops);

  // How many times Apply ran (the render tests count the boundary).
  int Calls = 0;

 private:
  // Both buffers hold at least w x h x 3 samples; false when they cannot.
  bool Reserve(int w, int h);
  // The image's pixels as RGB bytes into the byte buffer, and back.
  void ToBytes(const QImage& image);
  void FromBytes(QImage& image) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  size_t m_nCapacity = 0;
  double m_dFloor = 1e-6;
  double m_dMaxLum = 1e-6;
  double m_dMinLum = 1e10;
  double m_dLogAverage = 0.;
  double m_dLogAverageCopy = 0.;
  std::unique_ptr<uint8_t[]> m_Bytes;
  std::unique_ptr<double[]> m_Reals;
};
