// The code-block coder (tier 1): the significance propagation, magnitude refinement
// and cleanup passes over the bit-planes of a code-block, in stripes of four rows,
// with the MQ coder and the modes BYPASS, RESET, RESTART, CAUSAL, ERTERM and
// SEGMARK.
//
// Samples are 32-bit sign-magnitude values, bit 31 the sign, the magnitude's
// most-significant bit-plane of the subband at bit 30: a block whose first m
// bit-planes are missing has its first coded bit-plane at bit 30 - m. Decoded
// samples hold exactly the bits of the passes decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "XJ2kCodeBlocks.h"
#include "XJ2kMessage.h"

// Decodes the passes of `block` (its lengths and bytes) into width x height samples,
// row after row, under the coding modes and the orientation of its subband.
bool XJ2kDecodeBlock(const XJ2kCodeBlock& block, uint32_t width, uint32_t height, uint8_t modes,
                     uint8_t orient, std::vector<uint32_t>& samples, XJ2kError& err);

// Encodes `samples` into the block's passes (its pass count and missing bit-planes
// are kept): sets its bytes and the length of every pass. The truncation length
// after a pass that ends no codeword segment is taken long enough that the bytes up
// to it, read on with 1 bits, decode every pass up to it. The slopes are left as
// they are.
bool XJ2kEncodeBlock(XJ2kCodeBlock& block, const uint32_t* samples, uint32_t width, uint32_t height,
                     uint8_t modes, uint8_t orient, XJ2kError& err);

// Decodes `in` and codes the same decisions at once into `out` under other modes:
// the same passes, bit-planes and slopes, new bytes and lengths. The causal mode
// decides which samples each pass visits, so it must be the same on both sides.
bool XJ2kRecodeBlock(const XJ2kCodeBlock& in, uint32_t width, uint32_t height, uint8_t inModes,
                     uint8_t outModes, uint8_t orient, XJ2kCodeBlock& out, XJ2kError& err);
