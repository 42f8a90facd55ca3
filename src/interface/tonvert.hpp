#pragma once

// Everything a program needs to convert tunes: the register streams and the byte sources and sinks
// they are read from and written to, the MYM decoder, the PSG writer and the clock rescaler. A
// player that decodes frame by frame uses the C interface (tonvert.h), whose decoder state has one
// layout in every build.
#include "core/byte_streams.h"
#include "core/register_streams.h"
#include "core/registers.h"
#include "core/status.h"
#include "mym/decode_mym.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"
