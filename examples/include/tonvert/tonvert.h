/* What <tonvert/tonvert.h> names for the examples built in this tree, where nothing is installed:
 * the C interface's header itself. Installed, that name is the header. */
#include "../../../src/interface/tonvert.h"
