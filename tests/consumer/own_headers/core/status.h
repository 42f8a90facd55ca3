// A header of the consumer's own that shares a name with one of tonvert's; tonvert's headers must
// never pick this one up in place of their own.
#error "tonvert included the consumer's own core/status.h"
