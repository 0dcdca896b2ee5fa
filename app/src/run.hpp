#pragma once

namespace dodozir_avezedi_vid {

// The program: builds the shell with the folder picker, the start-up hook and the command router,
// and runs the window until it is closed. Never returns; the process ends with its exit status:
// 0 on close or hand-over to a running instance, 101 when the context or the shell fails, 2 on an
// unknown argument. The one argument is the test switch "--automation".
[[noreturn]] void run(int argc, char** argv);

}  // namespace dodozir_avezedi_vid
