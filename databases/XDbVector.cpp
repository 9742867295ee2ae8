/*
 * Deletes all three decoded arrays, which must come from new[] or be null.
 */
#include "XDbVector.h"

void XDbLink::SetGeom(uint32_t, double* xy, double* z, uint32_t, int32_t* parts) {
  delete[] xy;
  delete[] z;
  delete[] parts;
}
