// The bundled example tune (examples/tune.mym), as values.
#pragma once

#include "mym_encoder.h"

namespace tonvert {

// The bundled example: 24 seconds of a small three-channel tune at 50 frames a second, with a
// bass line, an arpeggio, a hi-hat on the noise channel and an envelope-shaped kick.
tune_values example_tune();

}  // namespace tonvert
