// This zsim has no JDWP side yet: serving a debugger says so instead of pretending.
#include "tools/zsim/debugger_seam.h"

namespace zsim {

int ServeDebugger(const Options& /*options*/, const Program& /*program*/, std::ostream& /*out*/,
                  std::ostream& err) {
    err << "zsim: this build cannot serve a debugger yet (--connect, --listen); run the program alone with "
           "--run\n";
    return 3;
}

}  // namespace zsim
