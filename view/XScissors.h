// The live-wire path finder that the map view holds for its intelligent-scissors
// drawing. This stand-in keeps only what the view needs before the segmentation tools
// exist: releasing the cost grid when a new image arrives, and the built flag. Its
// members are virtual so that a test can watch them.
#pragma once

class XScissors {
 public:
  virtual ~XScissors() = default;
  // Releases the cost grid (nothing is built yet).
  virtual void Clear() {}
  virtual bool Built() const { return m_bBuilt; }
  virtual void SetBuilt(bool built) { m_bBuilt = built; }

 private:
  bool m_bBuilt = false;
};
