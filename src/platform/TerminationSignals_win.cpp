#include "TerminationSignals.h"

namespace platform {

// A Windows program is asked to end through its windows, which Qt handles.
struct TerminationSignals::Private {};

TerminationSignals::TerminationSignals() = default;
TerminationSignals::~TerminationSignals() = default;

} // namespace platform
