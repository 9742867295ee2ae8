// Quenda's encoding: a TIFF or BigTIFF of 8- or 16-bit samples, one or three of them,
// read through the raster readers, into a JP2 file. The code-stream is encoded tile by
// tile in tile order, each tile read as one window of the image, so that memory holds
// one tile whatever the image size. The JP2 file holds the signature, file-type and
// header boxes, then the extra box of "-jp2_box" when one is given, then the
// code-stream.
//
// Coding: the 5/3 reversible wavelet with Creversible=yes, else the 9/7 one; the
// colour transform for three samples; the levels lowered to what the smallest tile
// side allows; the last layer at the rate (every coding pass without one), each layer
// below it smaller by a factor of the square root of 2 (below half the uncompressed
// size without a rate).
#pragma once

#include <string>

#include "XQuendaArgs.h"

// Encodes; false with the reason, and then no output is left (an earlier file of that
// name stays as it was).
bool XQuendaEncode(const XQuendaSettings& settings, std::string& error);

// The extra box of a box file: its first line is the box type (four characters), the
// rest is the content. False when the file cannot be read or its type is not four
// characters long.
bool XQuendaReadBoxFile(const std::string& path, std::string& type, std::string& content,
                        std::string& error);
