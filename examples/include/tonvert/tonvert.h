/* Stands in for the installed <tonvert/tonvert.h> when the examples are built in this tree, where
 * nothing is installed: it is the C interface's header, src/interface/tonvert.h. */
#include "../../../src/interface/tonvert.h"
