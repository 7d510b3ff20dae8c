// Turning a picture upright: phone video is often stored on its side with a display
// matrix that tells players to turn it. The encode loop turns each decoded picture
// before it is scaled, so the turned picture's shape decides the bands.
#pragma once

#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

// Turns Source, planar YUV 4:2:0 of 8 bits, by Clockwise degrees (90, 180 or 270) into
// Target, which holds buffers of its own in that format at the turned size (width and
// height swapped by a quarter turn). Only the pixels are written. False when the
// formats, sizes or angle do not fit.
bool RotatePicture(const AVFrame* Source, AVFrame* Target, int Clockwise);

}  // namespace orv
